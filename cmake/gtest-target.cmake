# GoogleTest compiled from the distribution's sources for the Windows target.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Compiled with the plain charset: GoogleTest's own messages are ASCII.
add_library(gtest_target_main INTERFACE)
target_link_libraries(gtest_target_main INTERFACE gtest_main)

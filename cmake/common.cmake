# Flags shared by every target of this tree.
if(WIN32)
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)
  # No runtime DLLs beside the exe.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Reproducible builds: one commit gives the same bytes in any folder, at any time. Paths the
  # compiler records (__FILE__, debug info) are made relative to the source and build trees
  # (the build tree, inside the source tree, is listed last so that it is matched first), and
  # the linker leaves the PE time stamp at zero. `release_exe_check` watches the shipped exe.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
  add_link_options(-Wl,--no-insert-timestamp)
else()
  # Benchmarks configure a tree of their own with the sanitizers off.
  option(VLT_SANITIZERS "Build the host code with AddressSanitizer and UBSan" ON)
  if(VLT_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

if(WIN32)
  # Size of every Windows build (the shipped exe, its tests and benchmarks alike), all in this
  # block. Code is optimised for size except the pixel loops of the graphics library, which
  # every paint runs through and which keep the build type's speed flags. Every function and
  # datum gets a section of its own, so the linker drops what nothing reaches (a library
  # function the program never calls, a table only a test uses).
  set(VLT_SPEED_TARGETS vlt_gfx)
  add_compile_options(
    "$<$<NOT:$<IN_LIST:$<TARGET_PROPERTY:NAME>,${VLT_SPEED_TARGETS}>>:-Os>"
    -ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()

# Warnings are errors for our own code; third-party targets are built without these flags.
# Win32 structures are set up as {sizeof(s)} with the rest zeroed, so that warning stays off.
set(VLT_OWN_FLAGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
if(WIN32)
  # Source files are UTF-8; every 8-bit literal of ours lands in the exe as code page 936 (GBK).
  # Only our targets get it: GCC 12's <chrono> and <format> hold a U+00B5 that GBK cannot
  # encode, so those two headers do not compile under it (<thread> durations are fine).
  list(APPEND VLT_OWN_FLAGS -finput-charset=UTF-8 -fexec-charset=CP936)
  # GCC 12 at -O3 reports impossible overlaps in inlined std::string concatenation (GCC bug
  # 105329); the warning says nothing about our code.
  list(APPEND VLT_OWN_FLAGS -Wno-restrict)
endif()

# vlt_target_defaults(target): warnings and the include root for one of our own targets.
function(vlt_target_defaults target)
  target_compile_options(${target} PRIVATE ${VLT_OWN_FLAGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# vlt_add_test(name SOURCES ... LIBS ... [WINE_SCRATCH] [WINE_VARIANT win10|vista|win32]
#              [WINE_DISPLAY] [OWN_PROCESS gtest-pattern] [TIMEOUT s])
# One GoogleTest executable and one ctest entry. On Windows the exe runs under Wine through the
# harness: WINE_SCRATCH gives it its own copy of the pristine prefix (for tests that change the
# machine; WINE_VARIANT a copy of a prefix standing for another kind of machine), WINE_DISPLAY
# gives it an Xvfb display (and a scratch prefix). OWN_PROCESS: the tests matching the pattern run as a second ctest
# entry, name_own_process, in a process of their own (the first entry leaves them out).
function(vlt_add_test name)
  cmake_parse_arguments(T "WINE_SCRATCH;WINE_DISPLAY" "TIMEOUT;WINE_VARIANT;OWN_PROCESS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  vlt_target_defaults(${name})
  set(runs ${name})
  set(filter_${name})
  if(T_OWN_PROCESS)
    list(APPEND runs ${name}_own_process)
    set(filter_${name} --gtest_filter=-${T_OWN_PROCESS})
    set(filter_${name}_own_process --gtest_filter=${T_OWN_PROCESS})
  endif()
  if(WIN32)
    target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_target_main)
    set(opts)
    # A test with a display also gets a prefix of its own: one wineserver keeps one desktop, with
    # one cursor and one input queue, whatever X display each of its processes paints on, so
    # two window tests in one prefix would move each other's mouse.
    if(T_WINE_SCRATCH OR T_WINE_VARIANT OR T_WINE_DISPLAY)
      list(APPEND opts --scratch)
    endif()
    if(T_WINE_VARIANT)
      list(APPEND opts --variant ${T_WINE_VARIANT})
    endif()
    if(T_WINE_DISPLAY)
      list(APPEND opts --display)
    endif()
    foreach(run ${runs})
      add_test(NAME ${run} COMMAND ${VLT_WINE_RUN} --root ${VLT_WINE_ROOT} ${opts} -- $<TARGET_FILE:${name}>
                                   ${filter_${run}})
    endforeach()
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    foreach(run ${runs})
      add_test(NAME ${run} COMMAND ${name} ${filter_${run}})
    endforeach()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${runs} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

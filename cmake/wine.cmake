# Windows tests run under Wine through the harness, each in a prefix inside this build tree.
set(VLT_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/wine/wine-run CACHE INTERNAL "")
set(VLT_WINE_ROOT ${CMAKE_BINARY_DIR}/wine CACHE INTERNAL "")
set(CMAKE_CROSSCOMPILING_EMULATOR ${VLT_WINE_RUN};--root;${VLT_WINE_ROOT};--)

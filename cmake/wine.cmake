# Windows tests run under Wine through the harness, each in a prefix inside this build tree.
set(VLT_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/wine/wine-run CACHE INTERNAL "")
set(VLT_WINE_ROOT ${CMAKE_BINARY_DIR}/wine CACHE INTERNAL "")
set(CMAKE_CROSSCOMPILING_EMULATOR ${VLT_WINE_RUN};--root;${VLT_WINE_ROOT};--)
# The native component server that end-to-end runs play the cloud service with: the host build's,
# which `make test` builds first.
set(VLT_HOST_COMPONENT_SERVER ${PROJECT_SOURCE_DIR}/build/host/tools/server/vlt_component_server
    CACHE FILEPATH "The native component server the end-to-end scenarios run against")

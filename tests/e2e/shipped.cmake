# The installer as shipped: the release tree's exe (`make build-release`, which `make test` runs
# before the Windows tests), checked for what would make it differ between two builds, run as is
# against the cloud service under the product's own host name, and signed as `make release` signs.
set(VLT_RELEASE_TREE ${PROJECT_SOURCE_DIR}/build/release
    CACHE PATH "The release tree whose exe the as-shipped scenarios run")

add_test(NAME release_exe_check
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release-exe-check ${VLT_RELEASE_TREE}/app/VeltraDRMSetup.exe
                 ${PROJECT_SOURCE_DIR} ${VLT_RELEASE_TREE})

# The imports of the exe that ships, held to what Windows XP SP3 has, as the test tree's are.
add_test(NAME release_exe_imports
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/app/exe_imports_test.sh ${VLT_RELEASE_TREE}/app/VeltraDRMSetup.exe
                 ${PROJECT_SOURCE_DIR}/tests/app/imports_on_windows_xp_sp3.txt)

add_executable(e2e_shipped shipped_test.cpp Scenario.cpp)
vlt_target_defaults(e2e_shipped)
target_link_libraries(e2e_shipped PRIVATE vlt_uidriver gtest_target_main shell32 advapi32)
add_dependencies(e2e_shipped demo_product uidriver)

set(vlt_shipped_run_args --root ${VLT_WINE_ROOT} --server ${VLT_HOST_COMPONENT_SERVER}
                         --product ${PROJECT_BINARY_DIR}/tools/demo/product)
add_test(NAME e2e_Shipped_InstallsOnWindows7x64
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e-run ${vlt_shipped_run_args} --shipped ${VLT_RELEASE_TREE}
                 -- $<TARGET_FILE:e2e_shipped> --gtest_filter=Shipped.InstallsOnWindows7x64)
add_test(NAME e2e_Shipped_TellsWhenTheCloudServiceCannotBeReached
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e-run ${vlt_shipped_run_args} --shipped ${VLT_RELEASE_TREE}
                 --fault files.txt=refuse
                 -- $<TARGET_FILE:e2e_shipped> --gtest_filter=Shipped.TellsWhenTheCloudServiceCannotBeReached)
add_test(NAME e2e_Shipped_Signed
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/signed-run ${PROJECT_BINARY_DIR}/e2e/signed ${VLT_RELEASE_TREE}
                 -- ${vlt_shipped_run_args}
                 -- $<TARGET_FILE:e2e_shipped> --gtest_filter=Shipped.InstallsOnWindows7x64)
set_tests_properties(e2e_Shipped_InstallsOnWindows7x64 e2e_Shipped_TellsWhenTheCloudServiceCannotBeReached
                     e2e_Shipped_Signed PROPERTIES TIMEOUT 600)

# Scenarios that drive the fixture program through the end-to-end driver.
target_link_libraries(${exe} PRIVATE win_e2e_driver)
add_dependencies(${exe} e2e_fixture)

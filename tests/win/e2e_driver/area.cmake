# Scenarios that drive the fixture program through the end-to-end driver.
target_link_libraries(${exe} PRIVATE win_e2e_driver)
add_dependencies(${exe} e2e_fixture)
# Keys go to the foreground window and screenshots show the whole screen:
# no other GUI test may share the display meanwhile.
set(area_world_alone TRUE)

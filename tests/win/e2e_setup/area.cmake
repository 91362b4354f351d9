# Scenarios that drive setup.exe on a medium built by each test.
target_link_libraries(${exe} PRIVATE win_e2e_driver)
add_dependencies(${exe} setup)
# Keys go to the foreground window and screenshots show the whole screen:
# no other GUI test may share the display meanwhile.
set(area_world_alone TRUE)
set(area_test_properties TIMEOUT 600)
# The longest programs run as shards, side by side in worlds of their own;
# every scenario sets up its own machine state, so any shard passes alone.
set(area_shards 2)

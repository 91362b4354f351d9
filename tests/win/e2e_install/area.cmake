# Installation scenarios: setup.exe installs a product built by each test;
# the results are read back from outside (files, shortcuts, INI, registry).
target_link_libraries(${exe} PRIVATE win_e2e_driver ole32 uuid)
add_dependencies(${exe} setup)
# The witness setup.exe starts is a windowless GUI program: no console
# window appears on the screen the scenarios photograph.
set_target_properties(followup_witness PROPERTIES WIN32_EXECUTABLE TRUE)
# Keys go to the foreground window and screenshots show the whole screen:
# no other GUI test may share the display meanwhile.
set(area_world_alone TRUE)
set(area_test_properties TIMEOUT 1800)
# The longest program: it runs as shards, side by side in worlds of their
# own; every scenario sets up its own machine state, so any shard passes alone.
set(area_shards 6)
set_target_properties(exit_seven PROPERTIES WIN32_EXECUTABLE TRUE)

# Scenarios that drive setup.exe on a medium built by each test.
target_link_libraries(${exe} PRIVATE win_e2e_driver)
add_dependencies(${exe} setup)
# Keys go to the foreground window and screenshots show the whole screen:
# no other GUI test may share the display meanwhile.
set_tests_properties(${exe} PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)

# The guide's worked example: built with the pellmark-pack command that
# docs/GUIDE.md shows, installed and removed with setup.exe. The test reads
# the guide and the example from the source tree (Wine's Z: drive).
target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/win/e2e_install/machine_probe.cpp
                               ${CMAKE_SOURCE_DIR}/tests/win/e2e_install/machine_snapshot.cpp)
target_link_libraries(${exe} PRIVATE win_e2e_driver ole32 uuid)
target_compile_definitions(${exe} PRIVATE PELLMARK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(${exe} setup pellmark-pack)
# Keys go to the foreground window: no other GUI test may share the display.
set(area_world_alone TRUE)
set(area_test_properties TIMEOUT 600)

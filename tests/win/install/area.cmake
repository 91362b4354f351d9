# RebootWindows ends the session of every other program with a window: no
# other Windows test may run in its Wine world meanwhile.
set(area_world_alone TRUE)

# The stand-in for setup.exe that the removal hand-over test copies and
# starts; it lands beside the test programs.
add_executable(uninstall_stand_in ${CMAKE_CURRENT_LIST_DIR}/programs/uninstall_stand_in.cpp)
target_link_libraries(uninstall_stand_in PRIVATE pellmark_win32 pellmark_engine)
add_dependencies(${exe} uninstall_stand_in)

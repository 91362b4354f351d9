# RebootWindows ends the session of every other program with a window: no
# other Windows test may run in its Wine world meanwhile.
set(area_world_alone TRUE)

# The stand-in for setup.exe that the removal hand-over test copies and
# starts; it lands beside the test programs.
add_executable(uninstall_stand_in ${CMAKE_CURRENT_LIST_DIR}/programs/uninstall_stand_in.cpp)
target_link_libraries(uninstall_stand_in PRIVATE pellmark_win32 pellmark_engine)
add_dependencies(${exe} uninstall_stand_in)

# Changes INI values through the Win32 machine in a process with the UTF-8
# code page, as setup.exe runs; the test program itself runs in cp1252.
add_executable(utf8_machine ${CMAKE_CURRENT_LIST_DIR}/programs/utf8_machine.cpp
  ${CMAKE_SOURCE_DIR}/win32/ui/tool.rc)
set_source_files_properties(${CMAKE_SOURCE_DIR}/win32/ui/tool.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/win32/ui/tool.manifest")
target_link_libraries(utf8_machine PRIVATE pellmark_win32 pellmark_engine)
add_dependencies(${exe} utf8_machine)
target_link_libraries(${exe} PRIVATE win_e2e_driver)

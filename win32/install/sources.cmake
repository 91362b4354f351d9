# The Windows side of the install and uninstall runs: folders, files, INI
# files, registry keys and shell links behind the engine's Machine seam
# (Win32Machine, what both runs do) and its InstallMachine and
# UninstallMachine parts, the Temp copy that removes setup.exe itself, and
# the file that keeps a log of the run.
target_sources(pellmark_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_action_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pending_renames_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/removal_copy_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_folder_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_install_machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_uninstall_machine.cpp)

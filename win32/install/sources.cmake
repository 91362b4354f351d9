# The Windows side of the install run: folders, files, INI files, registry
# keys and shell links behind the engine's InstallMachine seam.
target_sources(pellmark_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/folder_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_install_machine.cpp)

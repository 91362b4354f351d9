# The UI tests run with the setup program's own manifest (common controls v6).
target_sources(${exe} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ui_tests.rc)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ui_tests.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/win32/ui/manifest.rc;${CMAKE_SOURCE_DIR}/win32/ui/setup.manifest")

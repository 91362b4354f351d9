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
# setup.exe as an older Windows runs it: the same program, its manifest
# without the UTF-8 code page, so that its "...A" calls speak the system's
# code page (1252 under Wine).
if(NOT TARGET setup-system-code-page)
  set(plain_manifest ${CMAKE_BINARY_DIR}/tests/setup-system-code-page.manifest)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/win32/ui/setup.manifest)
  file(READ ${CMAKE_SOURCE_DIR}/win32/ui/setup.manifest manifest_text)
  string(REGEX REPLACE "[ ]*<activeCodePage[^\n]*\n" "" manifest_text "${manifest_text}")
  file(WRITE ${plain_manifest} "${manifest_text}")
  file(WRITE ${CMAKE_BINARY_DIR}/tests/setup-system-code-page.rc "1 24 \"${plain_manifest}\"\n")
  get_target_property(setup_sources setup SOURCES)
  list(FILTER setup_sources EXCLUDE REGEX "\\.rc$")
  list(TRANSFORM setup_sources PREPEND ${CMAKE_SOURCE_DIR}/setup/)
  add_executable(setup-system-code-page WIN32 ${setup_sources} ${CMAKE_BINARY_DIR}/tests/setup-system-code-page.rc)
  target_link_libraries(setup-system-code-page PRIVATE pellmark_win32 pellmark_engine)
  target_compile_definitions(setup-system-code-page PRIVATE PELLMARK_VERSION="${PROJECT_VERSION}")
  set_target_properties(setup-system-code-page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
add_dependencies(${exe} setup-system-code-page)

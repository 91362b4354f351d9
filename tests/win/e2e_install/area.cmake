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

# Names outside ASCII (names/): its own program, run by names/run.sh, which
# builds the media with the Linux pellmark-pack and starts the program in a
# Wine world whose user's profile lies outside the legacy code pages.
set(names_dir ${CMAKE_CURRENT_SOURCE_DIR}/e2e_install)
add_executable(win_e2e_names_tests ${names_dir}/names/names_test.cpp ${names_dir}/install_medium.cpp
               ${names_dir}/machine_probe.cpp ${names_dir}/machine_snapshot.cpp)
target_link_libraries(win_e2e_names_tests PRIVATE win_test_support pellmark_win32 pellmark_engine win_e2e_driver
                      ole32 uuid shell32 GTest::gtest_main GTest::gmock)
add_dependencies(win_e2e_names_tests setup ${helper_targets})
if(CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(names_build_root "${CMAKE_BINARY_DIR}" DIRECTORY)
  set(names_linux_pack "${names_build_root}/native/tools/pack/pellmark-pack")
  if(PELLMARK_NATIVE_PACK)
    set(names_linux_pack "${PELLMARK_NATIVE_PACK}")
  endif()
  add_test(NAME win_e2e_names_tests
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e_install/names/run.sh ${CMAKE_SOURCE_DIR}/scripts/wine-env.sh
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:win_e2e_names_tests> ${names_linux_pack}
            $<TARGET_FILE:setup> --gtest_brief=1)
  set_tests_properties(win_e2e_names_tests PROPERTIES TIMEOUT 900 LABELS wine)
endif()

# Fixtures spell out only the fields a case changes.
target_compile_options(${exe} PRIVATE -Wno-missing-field-initializers)
# The tools are tested through their libraries in process, and as programs.
target_link_libraries(${exe} PRIVATE pellmark_pack_lib pellmark_arc_cli)
target_compile_definitions(${exe} PRIVATE
  PELLMARK_PACK_EXE="$<TARGET_FILE:pellmark-pack>"
  PELLMARK_ARC_EXE="$<TARGET_FILE:pellmark-arc>"
  PELLMARK_DEMO_DIR="${CMAKE_SOURCE_DIR}/examples/demo")
add_dependencies(${exe} pellmark-pack pellmark-arc)

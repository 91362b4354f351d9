# Fixtures spell out only the fields a case changes.
target_compile_options(${exe} PRIVATE -Wno-missing-field-initializers)
# The pellmark-arc command line is tested through its library.
if(TARGET pellmark_arc_cli)
  target_link_libraries(${exe} PRIVATE pellmark_arc_cli)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/arc/set_commands.cpp)
  target_compile_definitions(${exe} PRIVATE PELLMARK_ARC_SETS=1)
endif()

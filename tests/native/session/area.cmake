# The session runs on the install area's machines in memory.
target_sources(${exe} PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../install/fake_machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../install/fake_uninstall_machine.cpp)
# Fixtures spell out only the fields a case changes.
target_compile_options(${exe} PRIVATE -Wno-missing-field-initializers)

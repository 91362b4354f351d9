# Fixtures spell out only the fields a case changes.
target_compile_options(${exe} PRIVATE -Wno-missing-field-initializers)

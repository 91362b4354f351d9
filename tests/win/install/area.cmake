# RebootWindows ends the session of every other program with a window: no
# other Windows test may run meanwhile.
set_tests_properties(${exe} PROPERTIES RUN_SERIAL TRUE)

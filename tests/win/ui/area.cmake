# The UI tests run with the setup program's own manifest (common controls v6).
target_sources(${exe} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ui_tests.rc)

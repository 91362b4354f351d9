target_sources(pellmark_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ended_runs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_folders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_ini.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp)

target_sources(pellmark_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/code_pages_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deltree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_remover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/private_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_hold.cpp)

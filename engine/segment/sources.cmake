target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/medium_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seg_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seg_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/segment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_writer.cpp)

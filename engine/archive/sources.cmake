target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/archiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archive_writer.cpp)

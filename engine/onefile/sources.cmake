target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/one_file_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/one_file_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/one_file_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pe_image.cpp)

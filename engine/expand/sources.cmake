target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/expansion.cpp)

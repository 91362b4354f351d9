target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metrics.cpp)

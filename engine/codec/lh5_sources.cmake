# The -lh5- coder (method 4).
target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lh5_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lh5_encode.cpp)

# Codec area: driver, method table, run-length codec, LZHUF; the -lh5- coder
# lists its own sources in lh5_sources.cmake.
target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzhuf_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzhuf_encode.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/lh5_sources.cmake)

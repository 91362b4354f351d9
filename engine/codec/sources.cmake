# Codec area: driver, run-length codec, LZHUF.
target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzhuf_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzhuf_encode.cpp)

# The -lh5- coder lists its own sources in lh5_sources.cmake; until that file
# exists a stub keeps method 4 linkable.
include(${CMAKE_CURRENT_LIST_DIR}/lh5_sources.cmake OPTIONAL RESULT_VARIABLE pellmark_lh5_sources)
if(NOT pellmark_lh5_sources)
  target_sources(pellmark_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/codec_lh5_stub.cpp)
endif()

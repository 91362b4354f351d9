target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/segment/seg_test_util.cpp)

# The benchmark draws its data from the generators of the test corpus.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/native/support/corpus.cpp)

target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cancel_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_marker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sha256.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp)
# The code page conversions are iconv's here and Windows' own in the Win32
# layer (win32/os/code_pages_win32.cpp).
if(NOT WIN32)
  target_sources(pellmark_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/code_pages_posix.cpp)
endif()

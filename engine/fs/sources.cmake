# The seam itself is portable; its native side is POSIX here and lives in the
# Win32 layer (win32/fs, library pellmark_win32) on Windows.
target_sources(pellmark_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/files.cpp)
if(NOT WIN32)
  target_sources(pellmark_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/posix_file_system.cpp)
endif()

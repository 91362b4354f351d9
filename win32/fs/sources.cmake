# The Windows side of the engine's file seam: NativeFileSystem() on Windows.
target_sources(pellmark_win32 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/files_win32.cpp)

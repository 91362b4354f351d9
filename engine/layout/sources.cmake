target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dpi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grad_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gradient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paint_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_screen.cpp)

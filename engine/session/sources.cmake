# The setup session: one road for the wizard and the silent run.
target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/install_choices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unattended_view.cpp)

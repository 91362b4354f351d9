target_sources(pellmark_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/command_line_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/destination_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/destinations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/medium_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/leftovers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_ini.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product_title.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_switches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_styles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/section_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/work_folder.cpp)

# The installation engine: what the install run decides and records.
file(GLOB install_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
target_sources(pellmark_engine PRIVATE ${install_srcs})

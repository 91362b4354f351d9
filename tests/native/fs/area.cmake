# The file-layer tests also check what pellmark-arc prints for a failing set.
target_link_libraries(${exe} PRIVATE pellmark_arc_cli)

# Test files compiled alone, outside their program's unity build (see ob7_test). A test file
# keeps its helpers, fixtures and constants in a namespace of its own, or under names no
# other file of its program uses (scripts/unity-clash-check lists clashes). These remain:
# each names a helper of a shared test header that a using-directive of a neighbour (using
# namespace ob7, ob7::modelfit) makes ambiguous with another header's.
set(OB7_UNITY_SOLO_TESTS
  app/foreign_files_test.cpp
  app/newcomer_files_test.cpp
  app/schematic_batch_test.cpp
  app/schematic_macro_test.cpp
  devices/device_checks.cpp
  modelfit/program/graph_plot_test.cpp
  modelfit/program/window_road_test.cpp
)

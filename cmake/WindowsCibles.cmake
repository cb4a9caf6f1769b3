# The 64-bit Windows build: what the targets need once they exist.
target_link_libraries(Orvane PUBLIC orvane_bibliotheques_windows)
target_link_libraries(orvane_hote PRIVATE orvane_bibliotheques_windows)
add_subdirectory(tests/windows)

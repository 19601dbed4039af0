# A screen benchmark: the application library carries the domain code, and the
# program makes its own QApplication before the benchmarks run.
target_link_libraries(bench_editor PRIVATE App benchmark::benchmark)

# A screen benchmark over a generated data folder: the application library and
# the data generator.
target_link_libraries(bench_rechnungen PRIVATE kontivo_datenerzeuger benchmark::benchmark)

# The tour drives the real shell over a generated data folder: the application
# library and the data generator.
target_link_libraries(bench_reiter PRIVATE kontivo_datenerzeuger benchmark::benchmark)

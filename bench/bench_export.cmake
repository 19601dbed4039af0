# The export flows' work lives with the screens' state; the data generator makes
# the archive.
target_link_libraries(bench_export PRIVATE kontivo_datenerzeuger benchmark::benchmark)

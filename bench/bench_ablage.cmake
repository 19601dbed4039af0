# Issuing into a generated archive of 20 000 invoices needs the data generator,
# which lives with the application library.
if(TARGET kontivo_datenerzeuger)
  target_link_libraries(bench_ablage PRIVATE kontivo_datenerzeuger benchmark::benchmark
    benchmark::benchmark_main)
else()
  target_link_libraries(bench_ablage PRIVATE App benchmark::benchmark benchmark::benchmark_main)
  target_sources(bench_ablage PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/datenerzeuger.cpp)
endif()

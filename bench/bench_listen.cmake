# Screen benchmarks of the long lists: they drive the real pages over data folders
# the data generator fills, so they need the application library and the generator.
if(TARGET kontivo_datenerzeuger)
  target_link_libraries(bench_listen PRIVATE kontivo_datenerzeuger benchmark::benchmark)
else()
  target_link_libraries(bench_listen PRIVATE App benchmark::benchmark)
  target_sources(bench_listen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/datenerzeuger.cpp)
endif()

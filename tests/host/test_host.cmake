# The host tests reach the host library and start the real program.
target_link_libraries(${test_ziel} PRIVATE kontivo_host)
target_compile_definitions(${test_ziel} PRIVATE KONTIVO_PROGRAMM="$<TARGET_FILE:Kontivo>"
  KONTIVO_BILDSCHIRMFOTOS="$<TARGET_FILE:kontivo_bildschirmfotos>"
  KONTIVO_DATENERZEUGER="$<TARGET_FILE:kontivo_datenerzeuger_werkzeug>")
add_dependencies(${test_ziel} Kontivo kontivo_bildschirmfotos kontivo_datenerzeuger_werkzeug)
# Several tests start the real program many times over (simultaneous starts, a
# stopped holder, a killed one); under the sanitizers each start takes seconds.
set_tests_properties(${test_ziel} PROPERTIES TIMEOUT 600)

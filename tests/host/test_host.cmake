# The host tests reach the host library and start the real program.
target_link_libraries(${test_ziel} PRIVATE kontivo_host)
target_compile_definitions(${test_ziel} PRIVATE KONTIVO_PROGRAMM="$<TARGET_FILE:Kontivo>")
add_dependencies(${test_ziel} Kontivo)

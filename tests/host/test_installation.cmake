# Installs the build into a scratch prefix; needs the program built.
target_compile_definitions(${test_ziel} PRIVATE KONTIVO_BAUORDNER="${CMAKE_BINARY_DIR}"
  KONTIVO_CMAKE="${CMAKE_COMMAND}")
add_dependencies(${test_ziel} Kontivo)

# Keeps only the files selected by KONTIVO_NUR: a file stays when its base name
# (without "test_"/"bench_") starts with one of the prefixes, or when one of the
# folders below src/<part>/ or tests/<part>/ is named like a prefix, so "pdf"
# selects the whole PDF core and "post" the whole mail subsystem.
function(kontivo_auswahl ausgabe)
  set(liste ${ARGN})
  if(NOT KONTIVO_NUR STREQUAL "")
    set(behalten "")
    foreach(datei IN LISTS liste)
      string(REGEX REPLACE "^.*/(src/[^/]+|tests/[^/]+|bench)/" "" relativ "${datei}")
      get_filename_component(name "${relativ}" NAME_WE)
      string(REGEX REPLACE "^(test|bench)_" "" name "${name}")
      get_filename_component(ordner "${relativ}" DIRECTORY)
      string(REPLACE "/" ";" ordner_teile "${ordner}")
      foreach(praefix IN LISTS KONTIVO_NUR)
        string(FIND "${name}" "${praefix}" pos)
        list(FIND ordner_teile "${praefix}" im_ordner)
        if(pos EQUAL 0 OR NOT im_ordner EQUAL -1)
          list(APPEND behalten "${datei}")
          break()
        endif()
      endforeach()
    endforeach()
    set(liste ${behalten})
  endif()
  set(${ausgabe} ${liste} PARENT_SCOPE)
endfunction()

# Compiles every header of a library on its own, with that library's include
# folders, definitions and options but none of its precompiled headers, so a
# header that leans on what its includer happened to include first fails. One
# translation unit per header, written at configure time; each includes its
# header twice, which also catches a missing include guard. The checks are
# not part of the normal build: the test "koepfe_eigenstaendig" builds them.
# A library without precompiled headers already proves this in its own build
# for every header whose source file includes it first: such a header is only
# checked for its include guard here, by reading it, and costs no compiling.
function(kontivo_koepfe_einzeln bibliothek)
  get_target_property(quellen ${bibliothek} SOURCES)
  get_target_property(quellordner ${bibliothek} SOURCE_DIR)
  get_target_property(vorkompiliert ${bibliothek} PRECOMPILE_HEADERS)
  set(einheiten "")
  foreach(quelle IN LISTS quellen)
    if(NOT quelle MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH quelle BASE_DIRECTORY ${quellordner} OUTPUT_VARIABLE kopf)
    if(NOT vorkompiliert)
      string(REGEX REPLACE "\\.h$" ".cpp" eigene_quelle "${kopf}")
      set(zuerst "")
      if(EXISTS ${eigene_quelle})
        file(STRINGS ${eigene_quelle} zuerst REGEX "^[ \t]*#[ \t]*include" LIMIT_COUNT 1)
      endif()
      file(STRINGS ${kopf} schutz REGEX "^[ \t]*#[ \t]*pragma[ \t]+once" LIMIT_COUNT 1)
      # Included by its path below src/ or, from beside it, by its name.
      cmake_path(GET kopf FILENAME kopfname)
      cmake_path(RELATIVE_PATH kopf BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/src
        OUTPUT_VARIABLE kopfpfad)
      string(REPLACE "." "\\." kopfname "${kopfname}")
      string(REPLACE "." "\\." kopfpfad "${kopfpfad}")
      if(schutz AND zuerst MATCHES "\"(${kopfpfad}|${kopfname})\"")
        continue()
      endif()
    endif()
    cmake_path(RELATIVE_PATH kopf BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relativ)
    string(REPLACE "/" "_" name "${relativ}")
    set(einheit ${CMAKE_BINARY_DIR}/koepfe/${bibliothek}/${name}.cpp)
    file(CONFIGURE OUTPUT ${einheit}
      CONTENT "#include \"${kopf}\"\n#include \"${kopf}\"\n" @ONLY)
    list(APPEND einheiten ${einheit})
  endforeach()
  if(NOT einheiten)
    return()
  endif()
  set(ziel kontivo_koepfe_${bibliothek})
  add_library(${ziel} OBJECT EXCLUDE_FROM_ALL ${einheiten})
  set_target_properties(${ziel} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_include_directories(${ziel} PRIVATE $<TARGET_PROPERTY:${bibliothek},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${ziel} PRIVATE $<TARGET_PROPERTY:${bibliothek},COMPILE_DEFINITIONS>)
  target_compile_options(${ziel} PRIVATE $<TARGET_PROPERTY:${bibliothek},COMPILE_OPTIONS>)
  # Whether a header compiles is decided before code generation; without it
  # the check costs a fraction (no object is written, the dependency file is).
  target_compile_options(${ziel} PRIVATE -fsyntax-only)
  # The libraries it links bring their include folders and definitions; a
  # linking-only entry such as a whole-archive wrapper adds nothing to compile.
  get_target_property(verweise ${bibliothek} LINK_LIBRARIES)
  foreach(verweis IN LISTS verweise)
    if(NOT verweis MATCHES "^\\$<" AND TARGET ${verweis})
      target_link_libraries(${ziel} PRIVATE ${verweis})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY kontivo_kopfziele ${ziel})
endfunction()

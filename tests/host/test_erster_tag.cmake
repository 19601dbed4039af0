# A new user's first day in the real program: the keychain of a private D-Bus
# session, the SMTP and IMAP peers on 127.0.0.1 (one test CA for both).
set_target_properties(${test_ziel} PROPERTIES CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/mit-schluesselbund.sh;${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/mit-smtp-peer.sh;${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/dovecot-peer.sh")
set_tests_properties(${test_ziel} PROPERTIES TIMEOUT 600)
target_link_libraries(${test_ziel} PRIVATE kontivo_host)
target_include_directories(${test_ziel} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/erstellen/editor)
# The journey's steps live in files of their own beside the test.
target_sources(${test_ziel} PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/host/erster_tag.cpp ${CMAKE_CURRENT_SOURCE_DIR}/host/erster_tag.h
  ${CMAKE_CURRENT_SOURCE_DIR}/host/erster_tag_rechnungsarten.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/erster_tag_offen.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/erster_tag_kunden.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/erster_tag_exporte.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/erster_tag_sicherung.cpp)
target_include_directories(${test_ziel} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/host)

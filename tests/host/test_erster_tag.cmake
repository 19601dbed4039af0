# A new user's first day in the real program: the keychain of a private D-Bus
# session, the SMTP and IMAP peers on 127.0.0.1 (one test CA for both).
set_target_properties(${test_ziel} PROPERTIES CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/mit-schluesselbund.sh;${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/mit-smtp-peer.sh;${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/dovecot-peer.sh")
set_tests_properties(${test_ziel} PROPERTIES TIMEOUT 600)
target_link_libraries(${test_ziel} PRIVATE kontivo_host)
target_include_directories(${test_ziel} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/erstellen/editor)

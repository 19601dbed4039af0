# The fetch tests talk to a real dovecot IMAPS server on 127.0.0.1 with a
# throw-away CA that only the test process trusts; the wrapper starts and stops it.
set_target_properties(${test_ziel} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/dovecot-peer.sh")

# One fetch goes through the real IMAP driver against a private dovecot on
# 127.0.0.1; the wrapper starts and stops it.
set_target_properties(${test_ziel} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/dovecot-peer.sh")

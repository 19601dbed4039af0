# The connection tests need the throw-away test CA (and use the SMTP peer's TLS
# listeners as real TLS servers); the wrapper provides both.
set_target_properties(${test_ziel} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/mit-smtp-peer.sh")

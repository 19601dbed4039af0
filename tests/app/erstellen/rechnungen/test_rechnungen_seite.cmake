# The mail action sends through the real SMTP driver to aiosmtpd on 127.0.0.1,
# with a throw-away CA that only the test process trusts.
set_target_properties(${test_ziel} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/mit-smtp-peer.sh")

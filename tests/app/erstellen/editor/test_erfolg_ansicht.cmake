# One test issues through the real archive and mails the hybrid PDF through the
# real SMTP driver to aiosmtpd on 127.0.0.1.
set_target_properties(${test_ziel} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/mit-smtp-peer.sh")

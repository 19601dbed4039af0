# One test goes through the production stores: QSettings below a throw-away home and
# gnome-keyring on a private D-Bus.
set_target_properties(${test_ziel} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/mit-schluesselbund.sh")

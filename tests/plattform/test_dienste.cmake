# The production services meet their real backends: QtKeychain talks to a
# gnome-keyring on a private D-Bus, QSettings writes below a throw-away home.
set_target_properties(${test_ziel} PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/werkzeuge/mit-schluesselbund.sh")

# The same executable without any D-Bus: the keychain must report failure, never success.
add_test(NAME ${test_ziel}_ohne_schluesselbund
  COMMAND $<TARGET_FILE:${test_ziel}> schluesselbundOhneDienstScheitert)
set_tests_properties(${test_ziel}_ohne_schluesselbund PROPERTIES
  TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${test_laufzeit};${test_lsan};KONTIVO_OHNE_SCHLUESSELBUND=1;DBUS_SESSION_BUS_ADDRESS=unix:path=${test_laufzeit}/kein-bus;DISPLAY=")

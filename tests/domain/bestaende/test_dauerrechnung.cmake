# Periods and due days must hold across a change of daylight saving time, so the tests run in
# a zone that has one. The test also sets it itself, in case it is started by hand.
set_property(TEST ${test_ziel} APPEND PROPERTY ENVIRONMENT "TZ=Europe/Berlin")

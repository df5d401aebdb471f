# Tests that run Windows programs under Wine share one Wine server, started
# before them and stopped after them (without it every run starts a server of
# its own, seconds each), and a Wine prefix of this build's own.
#
#   add_wine_server_fixture(FIXTURE TEST...)
#
# The server's helpers inherit no output of ctest's, else ctest would wait for
# them. A server already running in the prefix is used as it is.
function(add_wine_server_fixture fixture)
  set(environment WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all)
  add_test(NAME ${fixture}.start COMMAND sh -c
           "{ mkdir -p \"$WINEPREFIX\" && { wineserver -p || true; } && wine wineboot -i; } >/dev/null 2>&1")
  add_test(NAME ${fixture}.stop COMMAND wineserver -k)
  set_tests_properties(${fixture}.start PROPERTIES FIXTURES_SETUP ${fixture} ENVIRONMENT "${environment}")
  set_tests_properties(${fixture}.stop PROPERTIES FIXTURES_CLEANUP ${fixture} ENVIRONMENT "${environment}")
  set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED ${fixture} ENVIRONMENT "${environment}")
endfunction()

# A ctest fixture that keeps one Wine server running, with its prefix set up,
# for the tests that run Windows programs under Wine; without it every run
# starts a server of its own, seconds each. Wine uses $WINEPREFIX (or
# ~/.wine). The server's helpers inherit no output of ctest's, else ctest
# would wait for them.
function(add_wine_server_fixture fixture)
  add_test(NAME ${fixture}.start COMMAND sh -c
           "{ mkdir -p \"\${WINEPREFIX:-\$HOME/.wine}\" && wineserver -p && WINEDEBUG=-all wine wineboot -i; } >/dev/null 2>&1")
  add_test(NAME ${fixture}.stop COMMAND wineserver -k)
  set_tests_properties(${fixture}.start PROPERTIES FIXTURES_SETUP ${fixture})
  set_tests_properties(${fixture}.stop PROPERTIES FIXTURES_CLEANUP ${fixture})
endfunction()

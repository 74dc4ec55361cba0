list(APPEND extra_libs test_https_server ${korvel_fixture_libs})

list(APPEND extra_libs test_https_server engine_host ${korvel_fixture_libs})

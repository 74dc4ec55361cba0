list(APPEND extra_libs ${korvel_fixture_libs})

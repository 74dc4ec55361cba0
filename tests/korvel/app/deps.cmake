list(APPEND extra_libs test_https_server engine_host ${korvel_fixture_libs})
# Compiled on its own: its scene constant shares its name with app_test.cpp's.
set_source_files_properties(${dir}/backdrop_screenshot_test.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

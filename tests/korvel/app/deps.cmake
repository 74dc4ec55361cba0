list(APPEND extra_libs test_https_server)
list(APPEND extra_libs engine_host)

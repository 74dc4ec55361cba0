list(APPEND extra_libs engine_host)

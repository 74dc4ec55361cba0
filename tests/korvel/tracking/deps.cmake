# The camera feed is checked on the headless context through the label effects' binder.
list(APPEND extra_libs engine_egl korvel_render)

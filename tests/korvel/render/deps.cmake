# GPU tests on the headless context; the scene-types test loads the widgets' and utilities' types.
list(APPEND extra_libs engine_egl korvel_ui korvel_util korvel_app)

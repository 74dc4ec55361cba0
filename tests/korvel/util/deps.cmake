# The utilities are tested with a fader on the objects they look up.
list(APPEND extra_libs korvel_tween ${korvel_fixture_libs})

# Layout screenshots through the host; the link helper opens pages of the page framework.
list(APPEND extra_libs engine_host korvel_app)

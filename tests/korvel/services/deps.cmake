list(APPEND extra_libs test_https_server ${korvel_fixture_libs})
# The sweepstakes page's test needs the page framework (the page is built into korvel_app).
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/solvane_page_test.cpp)
  list(APPEND extra_libs korvel_app)
endif()

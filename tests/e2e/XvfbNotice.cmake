# Read by ctest as it starts. ctest shows a skipped test's name but never why it skipped, so
# say once why the window tests will: they look for Xvfb on PATH, and so does this.
find_program(varnholm_xvfb NAMES Xvfb PATHS ENV PATH NO_DEFAULT_PATH NO_CACHE)
if(NOT varnholm_xvfb)
  message(NOTICE "The window tests (label e2e) will skip: Xvfb is not installed (apt-get install xvfb).")
endif()

# Read by ctest as it starts: says once why the Wayland tests will skip, as they look for the
# compositor and its tools on PATH.
foreach(tool sway swaymsg wtype grim)
  find_program(varnholm_${tool} NAMES ${tool} PATHS ENV PATH NO_DEFAULT_PATH NO_CACHE)
  if(NOT varnholm_${tool})
    message(NOTICE "The Wayland tests (WaylandTest.*) will skip: ${tool} is not installed (apt-get install sway wtype grim).")
    break()
  endif()
endforeach()

# The doors into other tools (the command, the frei0r plugins, Kdenlive's
# files, the Python module, the GStreamer element, the MLT and OBS modules)
# are each built when what they need is found. ERASEFX_WITH_<DOOR> says what
# happens when it is not:
#   AUTO (default)  the door is left out, with a warning naming the packages;
#   ON              configuring fails with that message, so a build that must
#                   have every door (the test command's) cannot lose one;
#   OFF             the door is never built.
set(ERASEFX_DOORS CLI FREI0R KDENLIVE PYTHON GSTREAMER MLT OBS)
foreach(door IN LISTS ERASEFX_DOORS)
  set(ERASEFX_WITH_${door} AUTO CACHE STRING "Build the ${door} door: AUTO, ON or OFF")
  set_property(CACHE ERASEFX_WITH_${door} PROPERTY STRINGS AUTO ON OFF)
  if(NOT ERASEFX_WITH_${door} MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "ERASEFX_WITH_${door} is AUTO, ON or OFF, not ${ERASEFX_WITH_${door}}")
  endif()
endforeach()

# At the top of a door's CMakeLists.txt: leaves the file when the door is OFF.
macro(erasefx_door_begin door)
  if(ERASEFX_WITH_${door} STREQUAL "OFF")
    message(STATUS "${door} door not built (ERASEFX_WITH_${door}=OFF)")
    return()
  endif()
endmacro()

# Where a door's dependency is missing: fails under ON, otherwise warns and
# leaves the file. `reason` names what is missing and its Debian package.
macro(erasefx_door_missing door reason)
  if(ERASEFX_WITH_${door} STREQUAL "ON")
    message(FATAL_ERROR "ERASEFX_WITH_${door}=ON, but ${reason}")
  endif()
  message(WARNING "${reason}")
  return()
endmacro()

# Install folders below the prefix that depend on it. Each is a cache
# variable whose default follows CMAKE_INSTALL_PREFIX, as GNUInstallDirs'
# folders do: configuring the same build once more with another prefix moves
# it to that prefix's default, unless it was set by hand (-D...).
#
# erasefx_install_dir(<variable> <default> <doc>)
function(erasefx_install_dir variable default doc)
  set(default_variable _${variable}_DEFAULT)
  if(NOT DEFINED CACHE{${variable}} OR
     "$CACHE{${variable}}" STREQUAL "$CACHE{${default_variable}}")
    set(${variable} "${default}" CACHE STRING "${doc}" FORCE)
  endif()
  set(${default_variable} "${default}" CACHE INTERNAL "")
endfunction()

# The frei0r plugins. For the /usr prefix, Debian's frei0r folder, which
# melt, Kdenlive and GStreamer search with no FREI0R_PATH (frei0r-plugins
# installs there too). Elsewhere a folder of their own beside the library,
# which FREI0R_PATH names.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(default lib/frei0r-1)
else()
  set(default lib/erasefx-frei0r)
endif()
erasefx_install_dir(ERASEFX_FREI0R_INSTALL_DIR ${default}
    "Where `cmake --install` puts the frei0r plugins, below the prefix")

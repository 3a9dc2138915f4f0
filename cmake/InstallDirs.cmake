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

# The frei0r plugins: lib/frei0r-1, the folder frei0r hosts search below
# /usr and /usr/local with no FREI0R_PATH (Debian's frei0r-plugins installs
# into /usr/lib/frei0r-1 too). The plugins are self-contained, so any other
# prefix works as well when FREI0R_PATH names its folder.
erasefx_install_dir(ERASEFX_FREI0R_INSTALL_DIR lib/frei0r-1
    "Where `cmake --install` puts the frei0r plugins, below the prefix")

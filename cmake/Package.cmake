# The Debian package: `cpack -G DEB` in the build folder makes
# package/erasefx_<version>_amd64.deb of everything `cmake --install`
# installs. It installs into /usr, so the build must be configured for that
# prefix (-DCMAKE_INSTALL_PREFIX=/usr): the folders chosen for it are where
# Debian's programs look with no environment variable:
#   bin/erasefx                    the command
#   lib/liberasefx.so, lib/libTarn_ImageProc.so, lib/libQorLogger.so
#                                  the plug-in and the host libraries, which
#                                  the command, the module and the plugins
#                                  find relative to themselves
#   lib/frei0r-1/erasefx_*.so      Debian's frei0r folder (melt, Kdenlive,
#                                  GStreamer's frei0r wrapper)
#   lib/python3/dist-packages/erasefx
#                                  where Debian's python3 imports from
#   share/kdenlive/transitions     Kdenlive's transition files
#   lib/x86_64-linux-gnu/mlt-7/libmlterasefx.so, share/mlt-7/erasefx
#                                  MLT's module and data folders (melt,
#                                  Kdenlive): the MLT module and its metadata
# and whatever else the doors install (GStreamer's plugin folder,
# lib/x86_64-linux-gnu/gstreamer-1.0, through GNUInstallDirs; OBS's module
# folder lib/x86_64-linux-gnu/obs-plugins and its data share/obs/obs-plugins).
set(CPACK_PACKAGE_NAME erasefx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "erase-type video transitions for editors, frei0r, Python and the command line")
set(CPACK_PACKAGE_DESCRIPTION
    "Sixteen two-clip video transitions of the category erase type: wipes,
slides, falling strips, blinds, a turning panel, rolls and folds, a wind,
bursting tiles, a flash, opening doors and a zoom blur.
.
The package holds the plug-in library and the host libraries it imports,
the erasefx command (lists, renders and demonstrates the transitions on
pictures and clips), a frei0r mixer plugin per transition for melt, Kdenlive
and GStreamer, Kdenlive's transition files, and the Python module erasefx
on numpy arrays.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(ERASEFX_PACKAGE_MAINTAINER "erasefx developers <erasefx@example.invalid>"
    CACHE STRING "The Debian package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ERASEFX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # erasefx_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' dependencies, found by dpkg-shlibdeps (dpkg-dev); our own
# libraries are in the package and are found through the RUNPATHs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every door's host program is optional: the package works with any of them.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "melt, kdenlive, gstreamer1.0-plugins-bad, gstreamer1.0-tools")
if(TARGET erasefx_obs)
  string(APPEND CPACK_DEBIAN_PACKAGE_SUGGESTS ", obs-studio")
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\n.\nFor OBS Studio, the sixteen transitions as scene transitions.")
endif()

# The Python module is built for one interpreter version (its file is
# _erasefx.cpython-<version>-...so) and imports numpy; its byte-code caches
# are made on install and removed on removal, as for Debian's own modules.
set(depends "")
if(TARGET erasefx_python)
  execute_process(
      COMMAND ${ERASEFX_PYTHON_EXECUTABLE} -c
              "import sys; v = sys.version_info; print(f'{v.major}.{v.minor} {v.major}.{v.minor + 1}')"
      OUTPUT_VARIABLE versions OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(versions)
  list(GET versions 0 this_version)
  list(GET versions 1 next_version)
  list(APPEND depends "python3 (>= ${this_version})" "python3 (<< ${next_version})" python3-numpy)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
       ${CMAKE_SOURCE_DIR}/cmake/debian/postinst ${CMAKE_SOURCE_DIR}/cmake/debian/prerm)
endif()
# A cross build for 64-bit ARM names its architecture and its libraries'
# packages itself.
if(CMAKE_CROSSCOMPILING AND ERASEFX_ARM64_ROOT)
  include(${CMAKE_SOURCE_DIR}/cmake/debian/arm64.cmake)
endif()
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")

# cpack itself refuses a build configured for another prefix, whose folders
# would be wrong below /usr (cmake/debian/check-prefix.cmake).
set(CPACK_ERASEFX_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/debian/check-prefix.cmake)

include(CPack)

# Finds the OpenCV modules we use from their -dev packages alone (Debian
# ships the CMake package files only with the all-modules package), and
# makes an imported target OpenCV::<module> for each one found.
#
# A cross build for a system that has no OpenCV libraries at hand can set
# ERASEFX_OPENCV_HEADERS_ONLY: OpenCV::core then carries the headers given in
# ERASEFX_OPENCV_INCLUDE_DIR (OpenCV's headers are the same on every system)
# and no library, so every object compiles, and the plug-in links only while
# it calls nothing of OpenCV's that the headers do not define. A library
# given in ERASEFX_OPENCV_core_LIBRARY is linked as usual.
option(ERASEFX_OPENCV_HEADERS_ONLY
       "Cross builds only: compile against the OpenCV headers, link no OpenCV library unless one is given"
       OFF)
if(ERASEFX_OPENCV_HEADERS_ONLY AND NOT CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "ERASEFX_OPENCV_HEADERS_ONLY is for cross builds only")
endif()

find_path(ERASEFX_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)

function(erasefx_find_opencv_module module)
  if(TARGET OpenCV::${module})
    return()
  endif()
  find_library(ERASEFX_OPENCV_${module}_LIBRARY NAMES opencv_${module})
  if(ERASEFX_OPENCV_INCLUDE_DIR AND ERASEFX_OPENCV_${module}_LIBRARY)
    add_library(OpenCV::${module} UNKNOWN IMPORTED)
    set_target_properties(OpenCV::${module} PROPERTIES
        IMPORTED_LOCATION ${ERASEFX_OPENCV_${module}_LIBRARY}
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ERASEFX_OPENCV_INCLUDE_DIR}
        INTERFACE_INCLUDE_DIRECTORIES ${ERASEFX_OPENCV_INCLUDE_DIR})
  endif()
endfunction()

foreach(module core imgproc imgcodecs)
  erasefx_find_opencv_module(${module})
endforeach()

if(NOT TARGET OpenCV::core AND ERASEFX_OPENCV_HEADERS_ONLY
   AND EXISTS "${ERASEFX_OPENCV_INCLUDE_DIR}/opencv2/core.hpp")
  message(STATUS "OpenCV core: headers only, from ${ERASEFX_OPENCV_INCLUDE_DIR}; no OpenCV library is linked")
  add_library(OpenCV::core INTERFACE IMPORTED)
  set_target_properties(OpenCV::core PROPERTIES
      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ERASEFX_OPENCV_INCLUDE_DIR}
      INTERFACE_INCLUDE_DIRECTORIES ${ERASEFX_OPENCV_INCLUDE_DIR})
endif()

if(NOT TARGET OpenCV::core)
  message(FATAL_ERROR "OpenCV's core module was not found (Debian: libopencv-core-dev)")
endif()

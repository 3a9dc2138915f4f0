# Finds the OpenCV modules we use from their -dev packages alone (Debian
# ships the CMake package files only with the all-modules package), and
# makes an imported target OpenCV::<module> for each one found.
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

if(NOT TARGET OpenCV::core)
  message(FATAL_ERROR "OpenCV's core module was not found (Debian: libopencv-core-dev)")
endif()

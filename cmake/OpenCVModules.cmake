# Finds the OpenCV modules we use from their -dev packages alone (Debian
# ships the CMake package files only with the all-modules package), and
# makes an imported target OpenCV::<module> for each one found.
#
# A Windows build links the MinGW build of OpenCV's core that
# scripts/windows-deps.sh makes from Debian's source package:
# ERASEFX_OPENCV_ROOT names its install folder (include/opencv4, the import
# library in lib, the DLL in bin). OpenCV::core then also carries the DLL's
# location, so the test programs can be given a copy beside them.
if(WIN32)
  set(ERASEFX_OPENCV_ROOT "" CACHE PATH
      "Windows builds: install folder of OpenCV's core built with MinGW-w64")
  file(GLOB ERASEFX_OPENCV_CORE_IMPLIB "${ERASEFX_OPENCV_ROOT}/lib/libopencv_core*.dll.a")
  file(GLOB ERASEFX_OPENCV_CORE_DLL "${ERASEFX_OPENCV_ROOT}/bin/libopencv_core*.dll")
  set(ERASEFX_OPENCV_INCLUDE_DIR "${ERASEFX_OPENCV_ROOT}/include/opencv4")
  if(NOT ERASEFX_OPENCV_CORE_IMPLIB OR NOT ERASEFX_OPENCV_CORE_DLL
     OR NOT EXISTS "${ERASEFX_OPENCV_INCLUDE_DIR}/opencv2/core.hpp")
    message(FATAL_ERROR "No MinGW build of OpenCV's core in ERASEFX_OPENCV_ROOT="
                        "'${ERASEFX_OPENCV_ROOT}' (scripts/windows-deps.sh makes one)")
  endif()
  add_library(OpenCV::core SHARED IMPORTED)
  set_target_properties(OpenCV::core PROPERTIES
      IMPORTED_IMPLIB "${ERASEFX_OPENCV_CORE_IMPLIB}"
      IMPORTED_LOCATION "${ERASEFX_OPENCV_CORE_DLL}"
      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ERASEFX_OPENCV_INCLUDE_DIR}"
      INTERFACE_INCLUDE_DIRECTORIES "${ERASEFX_OPENCV_INCLUDE_DIR}")
  message(STATUS "OpenCV core for Windows: ${ERASEFX_OPENCV_CORE_DLL}")
  return()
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

if(NOT TARGET OpenCV::core)
  message(FATAL_ERROR "OpenCV's core module was not found (Debian: libopencv-core-dev)")
endif()

# Included by cmake/Package.cmake in a cross build for 64-bit ARM
# (cmake/toolchain-aarch64-linux-gnu.cmake): the package is an arm64 one,
# erasefx_<version>_arm64.deb. dpkg-shlibdeps reads this machine's own
# package database, which holds no arm64 library, so the packages of the
# libraries we link against are named here instead, each as its shlibs line
# in the arm64 tree (scripts/arm64-deps.sh) gives it. The ARM stage checks
# that every library a packaged file needs is in the package or in one of
# these.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)

if(NOT EXISTS ${ERASEFX_ARM64_ROOT}/shlibs)
  message(FATAL_ERROR "no shlibs lines in ${ERASEFX_ARM64_ROOT} (run scripts/arm64-deps.sh)")
endif()
file(STRINGS ${ERASEFX_ARM64_ROOT}/shlibs erasefx_shlibs)

# "name version" of each library linked: the C and C++ runtimes and the
# OpenCV modules, whose development link names the soname.
set(erasefx_linked "libc 6" "libm 6" "libstdc++ 6" "libgcc_s 1")
foreach(module core imgproc imgcodecs)
  if(TARGET OpenCV::${module})
    get_target_property(library OpenCV::${module} IMPORTED_LOCATION)
    file(READ_SYMLINK ${library} soname)  # libopencv_core.so.406
    string(REGEX REPLACE "^(.*)\\.so\\.([^.]+)$" "\\1 \\2" linked ${soname})
    list(APPEND erasefx_linked ${linked})
  endif()
endforeach()

foreach(linked IN LISTS erasefx_linked)
  # The line with a version where there are several.
  set(dependency "")
  foreach(line IN LISTS erasefx_shlibs)
    string(FIND "${line}" "${linked} " at)
    if(at EQUAL 0)
      string(LENGTH "${linked} " skip)
      string(SUBSTRING "${line}" ${skip} -1 candidate)
      string(LENGTH "${candidate}" candidateLength)
      string(LENGTH "${dependency}" dependencyLength)
      if(candidateLength GREATER dependencyLength)
        set(dependency "${candidate}")
      endif()
    endif()
  endforeach()
  if(NOT dependency)
    message(FATAL_ERROR "no package in ${ERASEFX_ARM64_ROOT} gives the library ${linked}")
  endif()
  list(APPEND depends "${dependency}")
endforeach()
list(REMOVE_DUPLICATES depends)

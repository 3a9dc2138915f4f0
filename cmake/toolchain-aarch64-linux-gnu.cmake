# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu compilers.
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
# The C library and the compiler's runtime are the cross compiler's own
# (/usr/aarch64-linux-gnu); OpenCV, GoogleTest and the other libraries come
# from ERASEFX_ARM64_ROOT, a tree of Debian's arm64 packages that
# scripts/arm64-deps.sh unpacks (build/arm64-deps/root by default). The test
# programs run under qemu-user with that tree as their root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(ERASEFX_ARM64_TRIPLE aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${ERASEFX_ARM64_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ERASEFX_ARM64_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_AR NAMES ${ERASEFX_ARM64_TRIPLE}-gcc-ar ${ERASEFX_ARM64_TRIPLE}-ar)
find_program(CMAKE_RANLIB NAMES ${ERASEFX_ARM64_TRIPLE}-gcc-ranlib
             ${ERASEFX_ARM64_TRIPLE}-ranlib)
find_program(CMAKE_NM NAMES ${ERASEFX_ARM64_TRIPLE}-gcc-nm ${ERASEFX_ARM64_TRIPLE}-nm)
find_program(CMAKE_OBJDUMP NAMES ${ERASEFX_ARM64_TRIPLE}-objdump)
find_program(CMAKE_STRIP NAMES ${ERASEFX_ARM64_TRIPLE}-strip)

if(NOT ERASEFX_ARM64_ROOT)
  get_filename_component(ERASEFX_ARM64_ROOT
                         "${CMAKE_CURRENT_LIST_DIR}/../build/arm64-deps/root" ABSOLUTE)
endif()
set(ERASEFX_ARM64_ROOT "${ERASEFX_ARM64_ROOT}" CACHE PATH
    "Debian's arm64 libraries, unpacked by scripts/arm64-deps.sh")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ERASEFX_ARM64_ROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${ERASEFX_ARM64_TRIPLE} ${ERASEFX_ARM64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The libraries OpenCV itself needs are found at link time in the tree.
set(erasefx_arm64_link "")
foreach(dir lib/${ERASEFX_ARM64_TRIPLE} usr/lib/${ERASEFX_ARM64_TRIPLE}
            usr/lib/${ERASEFX_ARM64_TRIPLE}/blas usr/lib/${ERASEFX_ARM64_TRIPLE}/lapack usr/lib)
  string(APPEND erasefx_arm64_link " -Wl,-rpath-link,${ERASEFX_ARM64_ROOT}/${dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${erasefx_arm64_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${erasefx_arm64_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${erasefx_arm64_link}")

# Test programs (and gtest_discover_tests) run through qemu-user, in the
# tree this build links against.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env "ERASEFX_ARM64_ROOT=${ERASEFX_ARM64_ROOT}"
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/arm64-run.sh)

# pkg-config reads the tree's arm64 .pc files, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR}
    "${ERASEFX_ARM64_ROOT}/usr/lib/${ERASEFX_ARM64_TRIPLE}/pkgconfig:${ERASEFX_ARM64_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ERASEFX_ARM64_ROOT}")

# Cross build of the Windows x64 libraries with the MinGW-w64 compilers.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake
# The posix-threads compilers are used: the win32-threads ones of this GCC
# have no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ERASEFX_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ERASEFX_MINGW_TRIPLE}-gcc-posix
             ${ERASEFX_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ERASEFX_MINGW_TRIPLE}-g++-posix
             ${ERASEFX_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ERASEFX_MINGW_TRIPLE}-windres)
find_program(CMAKE_AR NAMES ${ERASEFX_MINGW_TRIPLE}-gcc-ar-posix
             ${ERASEFX_MINGW_TRIPLE}-ar)
find_program(CMAKE_RANLIB NAMES ${ERASEFX_MINGW_TRIPLE}-gcc-ranlib-posix
             ${ERASEFX_MINGW_TRIPLE}-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/${ERASEFX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A host loads the plug-in into its own process: the DLLs carry the compiler's
# runtime inside instead of depending on the MinGW runtime DLLs.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

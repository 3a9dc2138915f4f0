# The test programs as Windows programs, run under Wine on a Linux machine.
#
# GoogleTest is built from its source (Debian's googletest package) with the
# same toolchain. The programs use the MinGW runtime DLLs, which are copied
# beside them together with OpenCV's core DLL; erasefx.dll and the two host
# libraries are built into the same folder. Tests are listed and run
# through scripts/windows-run.sh, which starts them with Wine; they are
# listed when ctest runs, so building needs no Wine.
set(ERASEFX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's source, built with the project's toolchain for Windows")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ERASEFX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/windows-run.sh)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Tests that need what a Windows machine here lacks: the command-line host,
# melt, ffmpeg and the frei0r plugins, the Python module, GStreamer and
# Kdenlive's transition files.
set(ERASEFX_LINUX_ONLY_TEST_FOLDERS cli frei0r python gstreamer kdenlive)

# The DLLs a MinGW program needs at run time, beside the programs.
set(runtime_dlls $<TARGET_FILE:OpenCV::core>)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "MinGW runtime DLL ${dll} not found")
  endif()
  list(APPEND runtime_dlls ${path})
endforeach()
add_custom_target(erasefx_windows_runtime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${runtime_dlls}
            ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMENT "Copying the runtime DLLs beside the test programs")

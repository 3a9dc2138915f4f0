# Run as a test: cmake -DNM=... -DOBJECTS="a.o;b.o" -P CheckVectorObjects.cmake
# A file built with -mavx2 may hold AVX2 code in every function it emits.
# A function it shares with other files (an inline function of a header, a
# template instance) is emitted as a weak symbol, and the linker keeps any
# one copy for the whole library, so a processor without AVX2 could end up
# running the AVX2 copy from a plain caller. The AVX2 objects must
# therefore define no weak symbols: helpers of their own have internal
# linkage, shared ones are called, not inlined.
set(failures "")
foreach(object IN LISTS OBJECTS)
  if(NOT object MATCHES "_avx2\\.cpp\\.(o|obj)$")
    continue()
  endif()
  execute_process(COMMAND ${NM} --defined-only ${object}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]* [WVu] [^\n]*" weak "${symbols}")
  # (The exception tables' reference to the personality routine is data.)
  list(FILTER weak EXCLUDE REGEX " DW\\.ref\\.")
  if(weak)
    string(APPEND failures "${object}:\n  ${weak}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "AVX2 objects define weak symbols:\n${failures}")
endif()
message(STATUS "AVX2 objects define no weak symbols")

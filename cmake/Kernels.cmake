# Which kernel files this build compiles, decided here once for the target:
#   kernels/*.cpp                the plain kernels and the table, everywhere;
#   kernels/x86/*_sse2.cpp       on x86-64 (every such processor has SSE2);
#   kernels/x86/*_avx2.cpp       on x86-64, compiled with -mavx2 and chosen at
#                                run time. The Windows x64 build leaves out
#                                the ones below: its compiler cannot keep the
#                                stack aligned to 32 bytes for spilled AVX
#                                registers, and the SSE2 kernels give the
#                                same bytes.
#   kernels/wasm/*_simd128.cpp  in WebAssembly builds (emscripten), with
#                                its 128-bit vectors (-msimd128).
#   kernels/arm/*_neon.cpp       on 64-bit ARM (every such processor has
#                                Advanced SIMD; no flag is needed).
# Each vector file kernels/x86/<name>.cpp defines Use<Name>(KernelTable*),
# which puts its kernels into the table; the generated
# kernels/vector_kernels.h calls those of the files built.
#   ERASEFX_KERNEL_SOURCES   every kernel source of this build
set(ERASEFX_AVX2_ALIGNED_STACK_FILES
    random_percents_avx2 byte_scale_rows_avx2 scaled_runs_avx2 zoom_blur_avx2)

file(GLOB ERASEFX_KERNEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/kernels/*.cpp)

set(erasefx_vector_sources "")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
  file(GLOB erasefx_sse2 CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/kernels/x86/*_sse2.cpp)
  file(GLOB erasefx_avx2 CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/kernels/x86/*_avx2.cpp)
  if(WIN32)
    foreach(stem IN LISTS ERASEFX_AVX2_ALIGNED_STACK_FILES)
      list(REMOVE_ITEM erasefx_avx2 ${CMAKE_SOURCE_DIR}/kernels/x86/${stem}.cpp)
    endforeach()
  endif()
  if(NOT MSVC)
    set_source_files_properties(${erasefx_sse2} PROPERTIES COMPILE_OPTIONS -msse2)
    set_source_files_properties(${erasefx_avx2} PROPERTIES COMPILE_OPTIONS -mavx2)
  endif()
  list(SORT erasefx_sse2)
  list(SORT erasefx_avx2)
  set(erasefx_vector_sources ${erasefx_sse2} ${erasefx_avx2})
endif()
if(EMSCRIPTEN)
  file(GLOB erasefx_simd128 CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/kernels/wasm/*_simd128.cpp)
  set_source_files_properties(${erasefx_simd128} PROPERTIES COMPILE_OPTIONS -msimd128)
  list(SORT erasefx_simd128)
  set(erasefx_vector_sources ${erasefx_simd128})
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  file(GLOB erasefx_neon CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/kernels/arm/*_neon.cpp)
  list(SORT erasefx_neon)
  list(APPEND erasefx_vector_sources ${erasefx_neon})
endif()
list(APPEND ERASEFX_KERNEL_SOURCES ${erasefx_vector_sources})

# zoom_blur_avx2 -> UseZoomBlurAvx2
function(erasefx_use_function stem out)
  string(REPLACE "_" ";" parts ${stem})
  set(name Use)
  foreach(part IN LISTS parts)
    string(SUBSTRING ${part} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${part} 1 -1 rest)
    string(APPEND name ${first}${rest})
  endforeach()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

set(ERASEFX_VECTOR_DECLARATIONS "")
set(erasefx_sse2_calls "")
set(erasefx_avx2_calls "")
set(erasefx_simd128_calls "")
set(erasefx_neon_calls "")
foreach(source IN LISTS erasefx_vector_sources)
  get_filename_component(stem ${source} NAME_WE)
  erasefx_use_function(${stem} function)
  string(APPEND ERASEFX_VECTOR_DECLARATIONS "void ${function}(KernelTable* table);\n")
  if(stem MATCHES "_sse2$")
    string(APPEND erasefx_sse2_calls "    ${function}(table);\n")
  elseif(stem MATCHES "_simd128$")
    string(APPEND erasefx_simd128_calls "    ${function}(table);\n")
  elseif(stem MATCHES "_neon$")
    string(APPEND erasefx_neon_calls "    ${function}(table);\n")
  else()
    string(APPEND erasefx_avx2_calls "    ${function}(table);\n")
  endif()
endforeach()
set(ERASEFX_VECTOR_CALLS "")
if(erasefx_sse2_calls)
  string(APPEND ERASEFX_VECTOR_CALLS
         "  if (static_cast<int>(level) >= static_cast<int>(SimdLevel::kSse2)) {\n"
         "${erasefx_sse2_calls}  }\n")
endif()
if(erasefx_avx2_calls)
  string(APPEND ERASEFX_VECTOR_CALLS
         "  if (static_cast<int>(level) >= static_cast<int>(SimdLevel::kAvx2)) {\n"
         "${erasefx_avx2_calls}  }\n")
endif()
if(erasefx_simd128_calls)
  string(APPEND ERASEFX_VECTOR_CALLS "  if (level == SimdLevel::kSimd128) {\n"
         "${erasefx_simd128_calls}  }\n")
endif()
if(erasefx_neon_calls)
  string(APPEND ERASEFX_VECTOR_CALLS
         "  if (level == SimdLevel::kNeon) {\n"
         "${erasefx_neon_calls}  }\n")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/vector_kernels.h.in
               ${ERASEFX_GENERATED_DIR}/kernels/vector_kernels.h @ONLY)

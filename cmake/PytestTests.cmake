# erasefx_add_pytest(PREFIX FILE [WHOLE] [LABELS label...] [ENVIRONMENT var=value...]
#                    [PROPERTIES name value...])
#
# One ctest entry per test function of the pytest file FILE, named
# PREFIX.<file>.<test> without the "test_" prefixes (python.module.records_are_the_table),
# each running `pytest FILE::<test>` with the interpreter ERASEFX_PYTHON_EXECUTABLE,
# so ctest spreads a file's tests over its jobs and names the one that failed.
# WHOLE keeps the file one entry (PREFIX.<file>), for a file whose tests share
# an expensive module fixture. The list is read from the file's source when
# the build is configured, and again whenever the file changes. In the
# ENVIRONMENT values @TEST@ stands for each entry's own name (a file of its
# own per test, where tests run side by side).
function(erasefx_add_pytest prefix file)
  cmake_parse_arguments(arg "WHOLE" "" "LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
  get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(stem ${path} NAME_WE)
  string(REGEX REPLACE "^test_" "" short_stem ${stem})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})

  set(nodes "")
  if(NOT arg_WHOLE)
    execute_process(COMMAND ${ERASEFX_PYTHON_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/pytest_names.py
                            ${path}
                    OUTPUT_VARIABLE listed RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot list the tests of ${path}")
    endif()
    string(REGEX REPLACE "\n$" "" listed "${listed}")
    string(REPLACE "\n" ";" nodes "${listed}")
  endif()

  set(command ${ERASEFX_PYTHON_EXECUTABLE} -m pytest -q -p no:cacheprovider)
  if(NOT nodes)
    set(names ${prefix}.${short_stem})
    add_test(NAME ${names} COMMAND ${command} ${path})
  else()
    set(names "")
    foreach(node ${nodes})
      string(REPLACE "::" "." short_node ${node})
      string(REGEX REPLACE "(^|\\.)test_?" "\\1" short_node ${short_node})
      set(name ${prefix}.${short_stem}.${short_node})
      add_test(NAME ${name} COMMAND ${command} ${path}::${node})
      list(APPEND names ${name})
    endforeach()
  endif()
  set_tests_properties(${names} PROPERTIES LABELS "${arg_LABELS}")
  foreach(name ${names})
    string(REPLACE "@TEST@" "${name}" environment "${arg_ENVIRONMENT}")
    if(environment)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endforeach()
  if(arg_PROPERTIES)
    set_tests_properties(${names} PROPERTIES ${arg_PROPERTIES})
  endif()
endfunction()

# The transitions as CMake sees them, read from transitions/transitions.def:
# one list per column, in table order, and a generated header that includes
# every transition's header for the table.
#   ERASEFX_TRANSITION_SYMBOLS  EraseSlide, ...
#   ERASEFX_TRANSITION_FILES    erase_slide, ...
#   ERASEFX_TRANSITION_NAMES    the record names ("Linear Wipe"), as stored
set(ERASEFX_TRANSITIONS_DEF ${CMAKE_SOURCE_DIR}/transitions/transitions.def)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${ERASEFX_TRANSITIONS_DEF})

file(STRINGS ${ERASEFX_TRANSITIONS_DEF} erasefx_rows REGEX "^ERASEFX_TRANSITION\\(")
set(ERASEFX_TRANSITION_SYMBOLS "")
set(ERASEFX_TRANSITION_FILES "")
set(ERASEFX_TRANSITION_NAMES "")
set(erasefx_includes "")
foreach(row IN LISTS erasefx_rows)
  if(NOT row MATCHES "^ERASEFX_TRANSITION\\(([A-Za-z0-9]+), ([a-z0-9_]+), \"([^\"]+)\",")
    message(FATAL_ERROR "transitions.def: cannot read the row\n  ${row}")
  endif()
  list(APPEND ERASEFX_TRANSITION_SYMBOLS ${CMAKE_MATCH_1})
  list(APPEND ERASEFX_TRANSITION_FILES ${CMAKE_MATCH_2})
  list(APPEND ERASEFX_TRANSITION_NAMES "${CMAKE_MATCH_3}")
  string(APPEND erasefx_includes "#include \"transitions/${CMAKE_MATCH_2}.h\"\n")
endforeach()

# configure_file rewrites the header only when its text changes.
set(ERASEFX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(ERASEFX_TRANSITION_INCLUDES "${erasefx_includes}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/transition_headers.h.in
               ${ERASEFX_GENERATED_DIR}/transitions/transition_headers.h @ONLY)

# A row without its source pair fails here rather than at the link.
foreach(file IN LISTS ERASEFX_TRANSITION_FILES)
  foreach(ext h cpp)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/transitions/${file}.${ext})
      message(FATAL_ERROR "transitions.def names transitions/${file}.${ext}, which does not exist")
    endif()
  endforeach()
endforeach()

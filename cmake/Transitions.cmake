# The transitions as CMake sees them, read from transitions/transitions.def:
# one list per column, in table order, and a generated header that includes
# every transition's header for the table.
#   ERASEFX_TRANSITION_SYMBOLS  EraseSlide, ...
#   ERASEFX_TRANSITION_FILES    erase_slide, ...
#   ERASEFX_TRANSITION_NAMES    the record names ("Linear Wipe"), as stored
#   ERASEFX_TRANSITION_IDENTIFIERS, ERASEFX_TRANSITION_ROW_ORDER_FREE,
#   ERASEFX_TRANSITION_PARALLEL_PACKED, ERASEFX_TRANSITION_DRAWS_RANDOM,
#   ERASEFX_TRANSITION_DESCRIPTIONS
#                               the other columns but the last (how the two
#                               renderers differ, which only C++ reads), in
#                               the same order
#   ERASEFX_FREI0R_NAMES        each name in lower case with blanks as
#                               underscores: the frei0r plugins' file names
#                               (erasefx_<that>.so) and Kdenlive's files
# (A text that held a ";" would split a CMake list: the row reader refuses
# a name, identifier or description with one.)
set(ERASEFX_TRANSITIONS_DEF ${CMAKE_SOURCE_DIR}/transitions/transitions.def)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${ERASEFX_TRANSITIONS_DEF})

file(STRINGS ${ERASEFX_TRANSITIONS_DEF} erasefx_rows REGEX "^ERASEFX_TRANSITION\\(")
set(ERASEFX_TRANSITION_SYMBOLS "")
set(ERASEFX_TRANSITION_FILES "")
set(ERASEFX_TRANSITION_NAMES "")
set(ERASEFX_TRANSITION_IDENTIFIERS "")
set(ERASEFX_TRANSITION_ROW_ORDER_FREE "")
set(ERASEFX_TRANSITION_PARALLEL_PACKED "")
set(ERASEFX_TRANSITION_DRAWS_RANDOM "")
set(ERASEFX_TRANSITION_DESCRIPTIONS "")
set(ERASEFX_FREI0R_NAMES "")
set(erasefx_includes "")
# ERASEFX_TRANSITION(Symbol, file, "name", "identifier", traits x 3,
#                    "description", "renderers"), one row a line.
set(erasefx_text "\"([^\";]*)\"")
set(erasefx_flag "(true|false)")
set(erasefx_row_pattern "^ERASEFX_TRANSITION\\(([A-Za-z0-9]+), ([a-z0-9_]+), ${erasefx_text}, ${erasefx_text}, ${erasefx_flag}, ${erasefx_flag}, ${erasefx_flag}, ${erasefx_text}, \"(.*)\"\\)$")
foreach(row IN LISTS erasefx_rows)
  if(NOT row MATCHES "${erasefx_row_pattern}")
    message(FATAL_ERROR "transitions.def: cannot read the row\n  ${row}")
  endif()
  list(APPEND ERASEFX_TRANSITION_SYMBOLS ${CMAKE_MATCH_1})
  list(APPEND ERASEFX_TRANSITION_FILES ${CMAKE_MATCH_2})
  list(APPEND ERASEFX_TRANSITION_NAMES "${CMAKE_MATCH_3}")
  list(APPEND ERASEFX_TRANSITION_IDENTIFIERS "${CMAKE_MATCH_4}")
  list(APPEND ERASEFX_TRANSITION_ROW_ORDER_FREE ${CMAKE_MATCH_5})
  list(APPEND ERASEFX_TRANSITION_PARALLEL_PACKED ${CMAKE_MATCH_6})
  list(APPEND ERASEFX_TRANSITION_DRAWS_RANDOM ${CMAKE_MATCH_7})
  list(APPEND ERASEFX_TRANSITION_DESCRIPTIONS "${CMAKE_MATCH_8}")
  string(TOLOWER "${CMAKE_MATCH_3}" erasefx_plugin)
  string(REPLACE " " "_" erasefx_plugin "${erasefx_plugin}")
  list(APPEND ERASEFX_FREI0R_NAMES ${erasefx_plugin})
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

# ERASEFX_DISPLAY_NAMES: the names as editors show them, read as words:
# underscores as blanks, a word break before each capital that follows a
# small letter, every word but the first in small letters ("Erase_slide" is
# "Erase slide", "MoveRect_1" "Move rect 1", "CrossZoom" "Cross zoom").
set(ERASEFX_DISPLAY_NAMES "")
foreach(erasefx_name IN LISTS ERASEFX_TRANSITION_NAMES)
  string(REPLACE "_" " " erasefx_display "${erasefx_name}")
  string(REGEX REPLACE "([a-z])([A-Z])" "\\1 \\2" erasefx_display "${erasefx_display}")
  string(SUBSTRING "${erasefx_display}" 0 1 erasefx_initial)
  string(SUBSTRING "${erasefx_display}" 1 -1 erasefx_rest)
  string(TOLOWER "${erasefx_rest}" erasefx_rest)
  list(APPEND ERASEFX_DISPLAY_NAMES "${erasefx_initial}${erasefx_rest}")
endforeach()

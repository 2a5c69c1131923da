# Makes the device-font folder: one symbolic link per row of the mapping table in TABLE
# ("| device file | Debian file | package |"), named after the device file, in OUT.
# Rows whose Debian file is missing are reported and skipped.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(STRINGS ${TABLE} rows REGEX "^\\| [^ |]+\\.(ttf|otf) \\| /[^ |]+ \\|")
set(made 0)
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| ([^ |]+) \\| ([^ |]+) \\|" _ "${row}")
  set(device ${CMAKE_MATCH_1})
  set(target ${CMAKE_MATCH_2})
  if(NOT EXISTS ${target})
    message(WARNING "device font ${device}: ${target} is not installed")
    continue()
  endif()
  file(CREATE_LINK ${target} ${OUT}/${device} SYMBOLIC)
  math(EXPR made "${made} + 1")
endforeach()
file(WRITE ${OUT}/.stamp "${made}\n")

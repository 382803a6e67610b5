# Runs at install time (cmake --install), after the executables are in place.
# Expects ROWQUILL_LINKED_PROGRAMS (those that get a link in bin; none in
# the system layout, where they are in bin themselves), ROWQUILL_INSTALL_FOLDER,
# ROWQUILL_DESKTOP_TEMPLATE and ROWQUILL_DESKTOP_OUTPUT.

set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# <prefix>/bin/rowquill -> ../lib/rowquill/rowquill
file(MAKE_DIRECTORY "${destination}/bin")
foreach(program ${ROWQUILL_LINKED_PROGRAMS})
  set(link "${destination}/bin/${program}")
  message(STATUS "Installing: ${link} -> ../${ROWQUILL_INSTALL_FOLDER}/${program}")
  file(REMOVE "${link}")
  file(CREATE_LINK "../${ROWQUILL_INSTALL_FOLDER}/${program}" "${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
endforeach()

# The desktop entry's Exec value: the program's full name, quoted by the
# desktop entry rules when it holds a reserved character ("%" doubled, then
# inside double quotes \ " ` $ take a backslash; the value's own escaping
# doubles every backslash once more).
set(exec "${CMAKE_INSTALL_PREFIX}/${ROWQUILL_INSTALL_FOLDER}/rowquill")
string(REPLACE "%" "%%" exec "${exec}")
set(needs_quotes FALSE)
foreach(reserved " " "\t" "\n" "\"" "'" "\\" ">" "<" "~" "|" "&" ";" "$" "*" "?" "#" "(" ")" "`")
  string(FIND "${exec}" "${reserved}" at)
  if(NOT at EQUAL -1)
    set(needs_quotes TRUE)
  endif()
endforeach()
if(needs_quotes)
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
file(READ "${ROWQUILL_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@ROWQUILL_EXEC@" "${exec}" entry "${entry}")
file(WRITE "${ROWQUILL_DESKTOP_OUTPUT}" "${entry}")

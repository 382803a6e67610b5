# The help file and icons of the build tree, and the install rules.
#
# Two layouts:
# - by default an installed Rowquill is a program folder, as the build
#   tree's program folder is: the executables, the help file and (at run
#   time) the settings file side by side in <prefix>/lib/rowquill/.
#   <prefix>/bin holds symbolic links to the executables; the program finds
#   its folder through the link.
# - ROWQUILL_SYSTEM_LAYOUT (the Debian package, cmake/Package.cmake): the
#   executables in <prefix>/bin, the help file in <prefix>/share/rowquill/,
#   the documents a system package carries in <prefix>/share/doc/rowquill/.
#   The program folder is then not the user's to write, and the settings
#   file goes to the user's configuration folder (src/platform/program_dir.h).
# Both install the manual pages and the bash completion.

option(ROWQUILL_SYSTEM_LAYOUT "Install into bin/ and share/ (for a system package) rather than a program folder in lib/rowquill/" OFF)

set(ROWQUILL_APP_ID io.github.rowquill.Rowquill)
if(ROWQUILL_SYSTEM_LAYOUT)
  set(ROWQUILL_INSTALL_FOLDER bin)
  set(ROWQUILL_DATA_FOLDER share/rowquill)
else()
  set(ROWQUILL_INSTALL_FOLDER lib/rowquill)
  set(ROWQUILL_DATA_FOLDER ${ROWQUILL_INSTALL_FOLDER})
endif()
set(ROWQUILL_ICON_SIZES 32 48 64 128 256)

include(cmake/HelpFile.cmake)

# The icon's renderings for the desktop's icon theme, made from the 32 x 32
# source picture.
find_program(ROWQUILL_PYTHON3 NAMES python3 REQUIRED)
set(ROWQUILL_ICON_SOURCE ${CMAKE_SOURCE_DIR}/resources/icons/rowquill.xpm)
set(ROWQUILL_ICON_RENDERER ${CMAKE_SOURCE_DIR}/resources/icons/render_icon.py)
set(ROWQUILL_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ROWQUILL_ICON_FILES)
foreach(size ${ROWQUILL_ICON_SIZES})
  list(APPEND ROWQUILL_ICON_FILES ${ROWQUILL_ICON_DIR}/${size}x${size}/rowquill.png)
endforeach()
add_custom_command(
  OUTPUT ${ROWQUILL_ICON_FILES}
  COMMAND ${ROWQUILL_PYTHON3} ${ROWQUILL_ICON_RENDERER} ${ROWQUILL_ICON_SOURCE} ${ROWQUILL_ICON_DIR}
          ${ROWQUILL_ICON_SIZES}
  DEPENDS ${ROWQUILL_ICON_SOURCE} ${ROWQUILL_ICON_RENDERER}
  COMMENT "Rendering the program icon")
add_custom_target(rowquill_icons ALL DEPENDS ${ROWQUILL_ICON_FILES})

# The manual pages, English and Japanese, each rendered from one source
# (resources/man/).
set(ROWQUILL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(ROWQUILL_MAN_FILES)
set(ROWQUILL_MAN_PAGES)
foreach(program rowquill rowquill-cli)
  if(TARGET ${program})
    set(source ${CMAKE_SOURCE_DIR}/resources/man/${program}.1.in)
    set(pages ${ROWQUILL_MAN_DIR}/${program}.1.gz ${ROWQUILL_MAN_DIR}/ja/${program}.1.gz)
    add_custom_command(
      OUTPUT ${pages}
      COMMAND ${ROWQUILL_PYTHON3} ${CMAKE_SOURCE_DIR}/resources/man/render_man.py ${source}
              ${PROJECT_VERSION} ${ROWQUILL_MAN_DIR}
      DEPENDS ${source} ${CMAKE_SOURCE_DIR}/resources/man/render_man.py
      COMMENT "Rendering the manual page ${program}(1)"
      VERBATIM)
    list(APPEND ROWQUILL_MAN_FILES ${pages})
    list(APPEND ROWQUILL_MAN_PAGES ${program})
  endif()
endforeach()
add_custom_target(rowquill_man ALL DEPENDS ${ROWQUILL_MAN_FILES})

if(TARGET rowquill)
  add_dependencies(rowquill rowquill_help rowquill_icons)
endif()

# --- install ---------------------------------------------------------------

set(ROWQUILL_INSTALLED_PROGRAMS)
foreach(program rowquill rowquill-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${ROWQUILL_INSTALL_FOLDER})
    list(APPEND ROWQUILL_INSTALLED_PROGRAMS ${program})
  endif()
endforeach()
install(FILES ${ROWQUILL_HELP_SOURCE} DESTINATION ${ROWQUILL_DATA_FOLDER})

# Links in bin, the desktop entry (its Exec names the installed program by
# its full name, so the menu works even when <prefix>/bin is not on PATH):
# both depend on the prefix given at install time.
if(ROWQUILL_SYSTEM_LAYOUT)
  set(ROWQUILL_LINKED_PROGRAMS)
else()
  set(ROWQUILL_LINKED_PROGRAMS ${ROWQUILL_INSTALLED_PROGRAMS})
endif()
install(CODE "
  set(ROWQUILL_LINKED_PROGRAMS \"${ROWQUILL_LINKED_PROGRAMS}\")
  set(ROWQUILL_INSTALL_FOLDER \"${ROWQUILL_INSTALL_FOLDER}\")
  set(ROWQUILL_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/resources/${ROWQUILL_APP_ID}.desktop.in\")
  set(ROWQUILL_DESKTOP_OUTPUT \"${CMAKE_BINARY_DIR}/desktop/${ROWQUILL_APP_ID}.desktop\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallLinksAndEntry.cmake)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${ROWQUILL_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/${ROWQUILL_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size ${ROWQUILL_ICON_SIZES})
  install(FILES ${ROWQUILL_ICON_DIR}/${size}x${size}/rowquill.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME ${ROWQUILL_APP_ID}.png)
endforeach()
foreach(program ${ROWQUILL_MAN_PAGES})
  install(FILES ${ROWQUILL_MAN_DIR}/${program}.1.gz DESTINATION share/man/man1)
  install(FILES ${ROWQUILL_MAN_DIR}/ja/${program}.1.gz DESTINATION share/man/ja/man1)
endforeach()
if(TARGET rowquill-cli)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/rowquill-cli
          DESTINATION share/bash-completion/completions)
endif()
include(cmake/Package.cmake)

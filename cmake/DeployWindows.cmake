# What rowquill.exe needs beside it on a Windows machine that has nothing
# else, and the zip that carries it (the windows-gui preset).
#
# Qt is linked statically (scripts/qt-windows.sh builds it so): the platform
# plugin is inside rowquill.exe, the window draws with Fusion (no style
# plugin), and the toolchain links the MinGW runtime statically, so no DLL
# goes beside the programs. A static Qt knows only the folder it was
# installed into on the build machine; qt.conf beside the program makes the
# program's folder its prefix, so Qt's Japanese texts for its own dialogs
# and buttons are read from <program folder>/translations/qtbase_ja.qm
# (Debian's qt6-translations-l10n; the file does not depend on the system).
#
#   program/rowquill.exe, rowquill-cli.exe, Rowquill.hlp, qt.conf,
#           translations/qtbase_ja.qm
#   Rowquill-<version>-windows-x64.zip: the same, stripped, in a folder
#           Rowquill-<version>-windows-x64/, with the licences

get_target_property(ROWQUILL_QT_CORE_TYPE Qt6::Core TYPE)
if(NOT ROWQUILL_QT_CORE_TYPE STREQUAL "STATIC_LIBRARY")
  message(FATAL_ERROR "The Windows zip is made with a static Qt (scripts/qt-windows.sh); "
                      "with a shared one, deploy with windeployqt (docs/windows.md)")
endif()

# The program's icon as Explorer and the task bar show it: an icon resource
# made from the same 32 x 32 picture the window shows.
find_program(ROWQUILL_PYTHON3 NAMES python3 REQUIRED)
set(ROWQUILL_ICON_XPM ${CMAKE_SOURCE_DIR}/resources/icons/rowquill.xpm)
set(ROWQUILL_ICO ${CMAKE_BINARY_DIR}/icons/rowquill.ico)
add_custom_command(
  OUTPUT ${ROWQUILL_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND ${ROWQUILL_PYTHON3} ${CMAKE_SOURCE_DIR}/resources/icons/make_ico.py ${ROWQUILL_ICON_XPM} ${ROWQUILL_ICO}
          16 32 48 256
  DEPENDS ${ROWQUILL_ICON_XPM} ${CMAKE_SOURCE_DIR}/resources/icons/make_ico.py
          ${CMAKE_SOURCE_DIR}/resources/icons/render_icon.py
  COMMENT "Making the program's Windows icon")
file(WRITE ${CMAKE_BINARY_DIR}/icons/rowquill.rc "1 ICON \"${ROWQUILL_ICO}\"\n")
set_source_files_properties(${CMAKE_BINARY_DIR}/icons/rowquill.rc TARGET_DIRECTORY rowquill PROPERTIES OBJECT_DEPENDS ${ROWQUILL_ICO})
add_custom_target(rowquill_ico DEPENDS ${ROWQUILL_ICO})
target_sources(rowquill PRIVATE ${CMAKE_BINARY_DIR}/icons/rowquill.rc)
add_dependencies(rowquill rowquill_ico)

set(ROWQUILL_QT_TRANSLATIONS /usr/share/qt6/translations CACHE PATH
    "Folder holding Qt's qtbase_ja.qm (Debian: qt6-translations-l10n)")
set(ROWQUILL_QT_JA ${ROWQUILL_QT_TRANSLATIONS}/qtbase_ja.qm)
if(NOT EXISTS ${ROWQUILL_QT_JA})
  message(FATAL_ERROR "${ROWQUILL_QT_JA} is missing (package qt6-translations-l10n)")
endif()

add_custom_command(
  OUTPUT ${ROWQUILL_PROGRAM_DIR}/translations/qtbase_ja.qm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ROWQUILL_PROGRAM_DIR}/translations
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ROWQUILL_QT_JA} ${ROWQUILL_PROGRAM_DIR}/translations/
  DEPENDS ${ROWQUILL_QT_JA}
  COMMENT "Copying Qt's Japanese translation into the program folder")
add_custom_target(rowquill_qt_translations ALL DEPENDS ${ROWQUILL_PROGRAM_DIR}/translations/qtbase_ja.qm)
install(FILES ${ROWQUILL_QT_JA} DESTINATION translations)
# Relative paths in qt.conf are taken from the folder that holds it.
file(WRITE ${ROWQUILL_PROGRAM_DIR}/qt.conf "[Paths]\r\nPrefix = .\r\n")
install(FILES ${ROWQUILL_PROGRAM_DIR}/qt.conf DESTINATION .)

# The zip. Its folder is made afresh each time, so it holds exactly the
# files listed here.
find_program(ROWQUILL_MINGW_STRIP NAMES ${ROWQUILL_MINGW}-strip x86_64-w64-mingw32-strip REQUIRED)
set(ROWQUILL_ZIP_NAME Rowquill-${PROJECT_VERSION}-windows-x64)
set(ROWQUILL_ZIP ${CMAKE_BINARY_DIR}/${ROWQUILL_ZIP_NAME}.zip)

# THIRD-PARTY-NOTICES.txt: the copyright and licence of everything linked into
# the programs, from Qt's source package (gathered by scripts/qt-notices.sh)
# and the Debian copyright files of the MinGW-w64 and GCC runtime packages.
set(ROWQUILL_SOURCE_URL "https://github.com/rowquill/rowquill" CACHE STRING
    "Where Rowquill's source is published (named in the Windows notices)")
set(ROWQUILL_NOTICES ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
set(ROWQUILL_MINGW_COPYRIGHT /usr/share/doc/mingw-w64-x86-64-dev/copyright)
set(ROWQUILL_GCC_COPYRIGHT /usr/share/doc/gcc-mingw-w64-base/copyright)
add_custom_command(
  OUTPUT ${ROWQUILL_NOTICES}
  COMMAND ${ROWQUILL_PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/third_party_notices.py write
          --qt ${ROWQUILL_QT_NOTICES}
          "--runtime=MinGW-w64 runtime (C runtime start-up, winpthreads)=${ROWQUILL_MINGW_COPYRIGHT}"
          "--runtime=GCC runtime (libgcc, libstdc++), under the GCC Runtime Library Exception=${ROWQUILL_GCC_COPYRIGHT}"
          --source-url ${ROWQUILL_SOURCE_URL} --version ${PROJECT_VERSION} --out ${ROWQUILL_NOTICES}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/third_party_notices.py ${ROWQUILL_QT_NOTICES}/.complete
          ${ROWQUILL_MINGW_COPYRIGHT} ${ROWQUILL_GCC_COPYRIGHT}
  COMMENT "Writing THIRD-PARTY-NOTICES.txt"
  VERBATIM)
add_custom_target(rowquill_notices ALL DEPENDS ${ROWQUILL_NOTICES})
install(FILES ${ROWQUILL_NOTICES} DESTINATION .)
add_custom_command(
  OUTPUT ${ROWQUILL_ZIP}
  COMMAND ${CMAKE_COMMAND}
          -DSTAGE=${CMAKE_BINARY_DIR}/zip/${ROWQUILL_ZIP_NAME}
          -DZIP=${ROWQUILL_ZIP}
          -DPROGRAMS=$<TARGET_FILE:rowquill>$<SEMICOLON>$<TARGET_FILE:rowquill-cli>
          -DHELP=${ROWQUILL_PROGRAM_DIR}/Rowquill.hlp
          -DQT_JA=${ROWQUILL_PROGRAM_DIR}/translations/qtbase_ja.qm
          -DQT_CONF=${ROWQUILL_PROGRAM_DIR}/qt.conf
          -DLICENCE=${CMAKE_SOURCE_DIR}/LICENSE
          -DNOTICES=${ROWQUILL_NOTICES}
          -DSTRIP=${ROWQUILL_MINGW_STRIP}
          -P ${CMAKE_SOURCE_DIR}/cmake/PackWindowsZip.cmake
  DEPENDS rowquill rowquill-cli rowquill_help rowquill_qt_translations ${ROWQUILL_NOTICES}
          ${CMAKE_SOURCE_DIR}/cmake/PackWindowsZip.cmake ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Packing ${ROWQUILL_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(rowquill_zip ALL DEPENDS ${ROWQUILL_ZIP})

# The Debian package (scripts/package.sh): CPack's DEB generator over the
# install rules of the system layout (cmake/Install.cmake), so that
# `cmake --install` and the package cannot disagree about what goes where.
# dpkg-shlibdeps computes Depends from the programs' shared libraries.

if(NOT ROWQUILL_SYSTEM_LAYOUT)
  return()
endif()

# What Debian asks of a package's documents: the copyright in the
# machine-readable format, and the changelog compressed with gzip -9n (no
# name or time stamp, so the same text gives the same bytes).
set(ROWQUILL_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
add_custom_command(
  OUTPUT ${ROWQUILL_DOC_DIR}/changelog.gz
  COMMAND ${ROWQUILL_PYTHON3} -c
          "import gzip,sys; open(sys.argv[2],'wb').write(gzip.compress(open(sys.argv[1],'rb').read(),9,mtime=0))"
          ${CMAKE_SOURCE_DIR}/resources/debian/changelog ${ROWQUILL_DOC_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(rowquill_package_docs ALL DEPENDS ${ROWQUILL_DOC_DIR}/changelog.gz)
file(MAKE_DIRECTORY ${ROWQUILL_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${ROWQUILL_DOC_DIR}/changelog.gz
        DESTINATION share/doc/rowquill)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rowquill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Rowquill developers <rowquill@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a CSV table into a help project, one page per row")
# The extended description; CPack puts the summary before it as the
# synopsis line and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Rowquill reads a table kept as a comma-separated text file (Shift-JIS or
UTF-8) and writes a project file for the Tomewright help-authoring tool with
one help page for every data row. The window program shows the table in a
grid and lets you choose the columns for each page's title, explanation and
keywords; rowquill-cli does the same conversion from the command line.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # rowquill_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not a library the programs link, so dpkg-shlibdeps cannot see it: Qt
# loads its display plugins at run time, and without the X11 one the window
# cannot open. Japanese fonts for the window's texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
# The install rules already name /usr as the prefix: DESTDIR staging keeps
# the desktop entry's Exec at /usr/bin/rowquill.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The purge removes a settings file an older version left in /usr/bin
# (resources/debian/postrm); scripts get mode 0755, as Debian asks.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/resources/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)

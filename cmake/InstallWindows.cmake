# The program folder on Windows: the executables and the help file side by
# side (the settings file joins them at run time), in the build tree and
# when installed (cmake --install build-windows --prefix C:/Rowquill).
include(cmake/HelpFile.cmake)

install(TARGETS rowquill-cli RUNTIME DESTINATION .)
if(TARGET rowquill)
  install(TARGETS rowquill RUNTIME DESTINATION .)
endif()
install(FILES ${ROWQUILL_HELP_SOURCE} DESTINATION .)

if(TARGET rowquill AND CMAKE_CROSSCOMPILING)
  include(cmake/DeployWindows.cmake)
  include(cmake/WindowsMsi.cmake)
endif()

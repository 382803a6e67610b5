# The help file beside the programs in the build tree's program folder.
set(ROWQUILL_HELP_SOURCE ${CMAKE_SOURCE_DIR}/resources/Rowquill.hlp)
add_custom_command(
  OUTPUT ${ROWQUILL_PROGRAM_DIR}/Rowquill.hlp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ROWQUILL_PROGRAM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ROWQUILL_HELP_SOURCE} ${ROWQUILL_PROGRAM_DIR}/Rowquill.hlp
  DEPENDS ${ROWQUILL_HELP_SOURCE}
  COMMENT "Copying the help file into the program folder")
add_custom_target(rowquill_help ALL DEPENDS ${ROWQUILL_PROGRAM_DIR}/Rowquill.hlp)

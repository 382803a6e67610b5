# Packs the Windows program folder into a zip (run by cmake -P from
# DeployWindows.cmake): the programs stripped of their symbols,
# the help file, qt.conf, Qt's Japanese translation, the licence and the third-party notices, in one folder
# named like the zip.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/translations)
foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${STRIP} --strip-all -o ${STAGE}/${name} ${program}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
file(COPY ${HELP} ${QT_CONF} DESTINATION ${STAGE})
file(COPY ${QT_JA} DESTINATION ${STAGE}/translations)
file(COPY_FILE ${LICENCE} ${STAGE}/LICENSE.txt)
file(COPY ${NOTICES} DESTINATION ${STAGE})
get_filename_component(parent ${STAGE} DIRECTORY)
get_filename_component(folder ${STAGE} NAME)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${folder}
                WORKING_DIRECTORY ${parent} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packing ${ZIP} failed")
endif()

# Packs the Windows program folder into a zip (run by cmake -P from
# DeployWindows.cmake): the programs stripped of their symbols,
# the help file, qt.conf, Qt's Japanese translation and the licences, in one folder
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
if(QT_LICENCE)
  file(COPY_FILE ${QT_LICENCE} ${STAGE}/Qt-LGPL-3.0.txt)
endif()
get_filename_component(parent ${STAGE} DIRECTORY)
get_filename_component(folder ${STAGE} NAME)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${folder}
                WORKING_DIRECTORY ${parent} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packing ${ZIP} failed")
endif()

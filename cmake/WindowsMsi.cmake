# The Windows installer, Rowquill-<version>-windows-x64.msi, made with wixl
# (Debian's msitools) from resources/windows/Rowquill.wxs and the zip's
# program folder, so the two deliverables hold the same files. Built with
# everything else, and alone by `cmake --build --preset windows-gui --target msi`.
find_program(ROWQUILL_WIXL NAMES wixl REQUIRED)
set(ROWQUILL_MSI ${CMAKE_BINARY_DIR}/${ROWQUILL_ZIP_NAME}.msi)
set(ROWQUILL_WXS ${CMAKE_SOURCE_DIR}/resources/windows/Rowquill.wxs)
# The upgrade rows take every version below the next build number as an
# earlier one (see the source).
math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
set(ROWQUILL_MSI_NEXT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch})
# wixl takes the files' names relative to the folder it runs in.
file(RELATIVE_PATH stage_dir ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/zip/${ROWQUILL_ZIP_NAME})
file(RELATIVE_PATH icon_file ${CMAKE_BINARY_DIR} ${ROWQUILL_ICO})
add_custom_command(
  OUTPUT ${ROWQUILL_MSI}
  COMMAND ${ROWQUILL_WIXL} --arch x64 -D Version=${PROJECT_VERSION}
          -D NextVersion=${ROWQUILL_MSI_NEXT_VERSION} -D StageDir=${stage_dir}
          -D IconFile=${icon_file} -o ${ROWQUILL_MSI} ${ROWQUILL_WXS}
  DEPENDS ${ROWQUILL_ZIP} ${ROWQUILL_WXS} ${ROWQUILL_ICO}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Building ${ROWQUILL_ZIP_NAME}.msi"
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${ROWQUILL_MSI})

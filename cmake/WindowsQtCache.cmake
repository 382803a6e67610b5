# The Qt for Windows that scripts/qt-windows.sh builds from Debian's source
# into a cache folder outside the work tree (the windows-gui preset). The
# script alone knows the folder's name (it carries a hash of the configure
# line); it is asked here and the folder added to the places where the cross
# build looks for packages. Moc, rcc and uic come from the host's Qt
# (QT_HOST_PATH, set by the preset).
execute_process(
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/qt-windows.sh --prefix
  OUTPUT_VARIABLE ROWQUILL_WINDOWS_QT_PREFIX
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${ROWQUILL_WINDOWS_QT_PREFIX}/.complete)
  message(FATAL_ERROR
    "Qt for Windows is not built yet (expected in ${ROWQUILL_WINDOWS_QT_PREFIX}).\n"
    "Run: bash scripts/deps.sh   (or bash scripts/qt-windows.sh; about 35 minutes once)")
endif()
message(STATUS "Qt for Windows: ${ROWQUILL_WINDOWS_QT_PREFIX}")
list(APPEND CMAKE_FIND_ROOT_PATH ${ROWQUILL_WINDOWS_QT_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${ROWQUILL_WINDOWS_QT_PREFIX})
# The host's rcc compresses with zstd when it can, and its output then calls
# into Qt's zstd support, which this Qt is built without.
set(CMAKE_AUTORCC_OPTIONS --no-zstd)

# The licence texts of that Qt, for the notices shipped with it
# (scripts/qt-notices.sh, a cache folder of their own).
execute_process(
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/qt-notices.sh --prefix
  OUTPUT_VARIABLE ROWQUILL_QT_NOTICES
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${ROWQUILL_QT_NOTICES}/.complete)
  message(FATAL_ERROR
    "The licence texts of Qt for Windows are not gathered yet (expected in ${ROWQUILL_QT_NOTICES}).\n"
    "Run: bash scripts/deps.sh   (or bash scripts/qt-notices.sh)")
endif()

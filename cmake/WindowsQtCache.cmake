# The Qt for Windows that scripts/qt-windows.sh builds from Debian's source
# into a cache folder outside the work tree (the windows-gui preset). The
# script alone knows the folder's name (it carries a hash of the configure
# line); it is asked here and the folder added to the places where the cross
# build looks for packages. Moc, rcc and uic come from the host's Qt
# (QT_HOST_PATH, set by the preset).

# rowquill_cache_folder(VAR SCRIPT WHAT): the cache folder SCRIPT builds
# (it alone knows the folder's name, asked with --prefix) in VAR; a folder
# not finished yet (no .complete) stops the configure with what to run.
function(rowquill_cache_folder var script what)
  execute_process(
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/${script} --prefix
    OUTPUT_VARIABLE folder
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${folder}/.complete)
    message(FATAL_ERROR
      "${what} (expected in ${folder}).\n"
      "Run: bash scripts/deps.sh   (or bash scripts/${script})")
  endif()
  set(${var} ${folder} PARENT_SCOPE)
endfunction()

rowquill_cache_folder(ROWQUILL_WINDOWS_QT_PREFIX qt-windows.sh
                      "Qt for Windows is not built yet; about 35 minutes once")
message(STATUS "Qt for Windows: ${ROWQUILL_WINDOWS_QT_PREFIX}")
list(APPEND CMAKE_FIND_ROOT_PATH ${ROWQUILL_WINDOWS_QT_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${ROWQUILL_WINDOWS_QT_PREFIX})
# The host's rcc compresses with zstd when it can, and its output then calls
# into Qt's zstd support, which this Qt is built without.
set(CMAKE_AUTORCC_OPTIONS --no-zstd)

# The licence texts of that Qt, for the notices shipped with it
# (scripts/qt-notices.sh, a cache folder of their own).
rowquill_cache_folder(ROWQUILL_QT_NOTICES qt-notices.sh
                      "The licence texts of Qt for Windows are not gathered yet")

# The version, from project(Rowquill VERSION ...): the one header the
# programs include for it (ProgramVersion.h, written into the build tree),
# and a check that the package files that state it say the same.

# Shown as major and minor, the minor in two digits: 1.0.0 is "1.00".
if(PROJECT_VERSION_MINOR GREATER 99)
  message(FATAL_ERROR "The minor version ${PROJECT_VERSION_MINOR} does not fit the two digits the programs show")
endif()
if(PROJECT_VERSION_MINOR LESS 10)
  set(ROWQUILL_SHOWN_VERSION ${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR})
else()
  set(ROWQUILL_SHOWN_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
endif()

set(ROWQUILL_VERSION_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/src/ProgramVersion.h.in ${ROWQUILL_VERSION_DIR}/ProgramVersion.h @ONLY)
add_library(rowquill_version INTERFACE)
target_include_directories(rowquill_version INTERFACE ${ROWQUILL_VERSION_DIR})

# The Debian changelog's newest entry and the AppStream release carry the
# full version; they are written by hand, so a version bump that misses one
# stops the configure here.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/debian/changelog ROWQUILL_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT ROWQUILL_CHANGELOG_TOP MATCHES "^rowquill \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "resources/debian/changelog starts with \"${ROWQUILL_CHANGELOG_TOP}\", not version ${PROJECT_VERSION}")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/io.github.rowquill.Rowquill.metainfo.xml ROWQUILL_RELEASES REGEX "<release ")
list(GET ROWQUILL_RELEASES 0 ROWQUILL_NEWEST_RELEASE)
if(NOT ROWQUILL_NEWEST_RELEASE MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "The metainfo's newest release is not version ${PROJECT_VERSION}: ${ROWQUILL_NEWEST_RELEASE}")
endif()

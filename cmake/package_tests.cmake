# The Debian package's version is the project's: a version raised here and not in
# debian/changelog fails make test, long before anyone builds the package.
add_test(NAME package_version COMMAND sh -c
  "logged=$(sed -n '1s/^stereosaver (\\([^)]*\\)).*/\\1/p' \"$0\")
   [ \"$logged\" = \"$1\" ] || { echo \"debian/changelog's version is '$logged', the project's $1: add an entry (dch -v $1)\"; exit 1; }"
  ${CMAKE_SOURCE_DIR}/debian/changelog ${PROJECT_VERSION})
set_tests_properties(package_version PROPERTIES LABELS unit)

# The Debian package built as make deb builds it, installed, run by the real XScreenSaver and
# mate-screensaver, and purged again: make test-package (label package), as root, since it
# installs and removes the package; make test leaves it out.
if(NOT (TARGET xprobe AND TARGET xwatch))
  return()
endif()
add_test(NAME package_install
  COMMAND ${CMAKE_SOURCE_DIR}/tests/package/install.sh ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION}
          $<TARGET_FILE:xprobe> $<TARGET_FILE:xwatch>)
set_tests_properties(package_install PROPERTIES LABELS package TIMEOUT 900 SKIP_RETURN_CODE 77
  RUN_SERIAL TRUE)

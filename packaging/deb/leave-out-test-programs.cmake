# Runs in CPack's staging directory before the package is made: the programs that only the tests
# and the demonstration use are installed by the build but are not shipped.
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  # Without the staging directory the path below would name the building machine's own /usr.
  message(FATAL_ERROR "CPack did not name its staging directory; nothing is left out")
endif()
file(REMOVE "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/t6version-service")

# Read by cpack before it packages: the package installs into
# CPACK_PACKAGING_INSTALL_PREFIX (/usr), and the folders below it were chosen
# when the build was configured, for the prefix of that time.
if(CPACK_GENERATOR STREQUAL "DEB" AND
   NOT CPACK_ERASEFX_CONFIGURED_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR
      "this build is configured for the prefix ${CPACK_ERASEFX_CONFIGURED_PREFIX}; "
      "the package installs into ${CPACK_PACKAGING_INSTALL_PREFIX}: configure it "
      "with -DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} first")
endif()

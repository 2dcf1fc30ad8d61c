# The Debian package, built by CPack's DEB generator from the install rules
# (`scripts/package`): build/velmora_<version>_<arch>.deb, installed under /usr,
# its programs stripped, its Depends taken from the shared libraries the
# programs really load (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "${VELMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CPU, memory and disk usage in the status bar")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmora shows how busy the machine is: processor, memory and home-volume disk
usage as whole percentages, side by side in one status item of the desktop's
tray (StatusNotifierItem), or at the top of the terminal it is started from.
Its menu shows or hides each figure, colours them by load and quits; the
choices are kept, and a small launcher starts Velmora at login.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

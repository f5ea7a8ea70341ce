# The Debian package: cpack -G DEB in a build directory (scripts/check-package.sh builds and checks it).
set(CPACK_PACKAGE_NAME kestro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestro developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tagline and origin-line collector for GoldED+")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestro is an external utility of the GoldED+ FidoNet message editor. It\n"
    "collects the taglines and origin lines of the message being read, shows\n"
    "them in a full-screen list and saves the chosen ones to a tagline file,\n"
    "with an optional check for lines the file already holds.\n"
    "kestro-install hooks it into GoldED+'s configuration.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# An installed program carries no symbols; the build tree keeps them for debugging.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestro developers")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the libraries the binaries really link (terminfo, libc, libstdc++, libgcc);
# needs dpkg-shlibdeps from dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)

include(CPack)

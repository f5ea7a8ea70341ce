# The Debian package: cpack -G DEB in a build directory (scripts/check-package.sh builds and checks it).
# The one place that names who answers for the package.
set(KESTRO_MAINTAINER "Kestro maintainers <maintainers@users.noreply.c-seed-44846c21.example>"
    CACHE STRING "The package's maintainer: a name and an address")

# What Debian expects beside the programs: compressed manual pages and changelog (gzip
# -n, so that the same sources give the same bytes), and the copyright in its own format.
find_program(KESTRO_GZIP gzip REQUIRED)
set(debian_out ${CMAKE_BINARY_DIR}/debian)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${debian_out}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${debian_out}/copyright @ONLY)
set(compressed ${debian_out}/changelog.gz)
add_custom_command(OUTPUT ${debian_out}/changelog.gz
  COMMAND ${KESTRO_GZIP} -9 -n -c ${debian_out}/changelog > ${debian_out}/changelog.gz
  DEPENDS ${debian_out}/changelog VERBATIM)
foreach(page kestro kestro-install)
  add_custom_command(OUTPUT ${debian_out}/${page}.1.gz
    COMMAND ${KESTRO_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/doc/man/${page}.1 > ${debian_out}/${page}.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/doc/man/${page}.1 VERBATIM)
  list(APPEND compressed ${debian_out}/${page}.1.gz)
  install(FILES ${debian_out}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(kestro_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${debian_out}/copyright ${debian_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME kestro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KESTRO_MAINTAINER}")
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

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the libraries the binaries really link (terminfo, libc, libstdc++, libgcc);
# needs dpkg-shlibdeps from dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)

include(CPack)

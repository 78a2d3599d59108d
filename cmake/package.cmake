# `make package`: a Debian package of the program and its manual page, built by CPack from the
# install rules, with the files Debian asks of every package (copyright, changelog) beside them.
# Dependencies come from the shared libraries the program needs (dpkg-shlibdeps, in dpkg-dev).

set(TUPLETS_PACKAGE_MAINTAINER "tuplets maintainers <maintainers@tuplets.example>"
  CACHE STRING "Name and address that the Debian package gives as its maintainer")
set(debian_docs ${CMAKE_BINARY_DIR}/doc/debian)
# The copyright file in Debian's machine-readable format, its holder and licence text from LICENSE
# (the MIT licence, which Debian calls Expat): the text after the copyright line, each line indented
# by a space and an empty line written " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(Permission is hereby granted.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the MIT licence's text")
endif()
set(TUPLETS_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" TUPLETS_LICENCE_TEXT "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " TUPLETS_LICENCE_TEXT " ${TUPLETS_LICENCE_TEXT}")
configure_file(doc/debian/copyright.in ${debian_docs}/copyright @ONLY)
# The changelog says what NEWS says, release by release, each entry with its release's date
# (tests/documentation_test.cpp keeps the two in step); only the maintainer is filled in.
configure_file(doc/debian/changelog.in ${debian_docs}/changelog @ONLY)
if(TUPLETS_GZIP)
  add_custom_command(OUTPUT ${debian_docs}/changelog.gz
    COMMAND ${TUPLETS_GZIP} -9nkf changelog
    WORKING_DIRECTORY ${debian_docs}
    DEPENDS ${debian_docs}/changelog
    COMMENT "Compressing the package's changelog" VERBATIM)
  add_custom_target(package_changelog DEPENDS ${debian_docs}/changelog.gz)
  add_dependencies(tuplets package_changelog)
  set(package_changelog ${debian_docs}/changelog.gz)
else()
  set(package_changelog ${debian_docs}/changelog)
endif()
# Only in the package: `make install` puts the program, its manual page and the licence alone.
install(FILES ${debian_docs}/copyright ${package_changelog}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tuplets)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "where the notes of a tuplet fall in a tracker pattern")
set(CPACK_PACKAGE_DESCRIPTION [=[
tuplets works out where the notes of a tuplet fall in a tracker pattern: for N
notes spread evenly over R rows of T ticks each, it gives every note's row and
the tick inside that row where it starts, which a tracker plays as a note delay
or a delay column. It asks its three questions at the terminal, reads them from
a pipe, or answers numbers given on the command line, one line each, for
scripts.]=])
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TUPLETS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tuplets_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The program, its manual page, and the Debian files above, as one package; the licence is in the
# copyright file, so its own component (LICENSE in share/doc/tuplets) stays out.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)

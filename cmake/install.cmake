# What `cmake --install` puts where, and the Debian package `cpack -G DEB` builds.
include(GNUInstallDirs)

install(TARGETS quorvel quorvel-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page, compressed as distributions ship them.
configure_file(docs/quorvel.1.in ${CMAKE_CURRENT_BINARY_DIR}/quorvel.1 @ONLY)
set(QUORVEL_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/quorvel.1.gz)
add_custom_command(OUTPUT ${QUORVEL_MAN_PAGE}
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/quorvel.1 > ${QUORVEL_MAN_PAGE}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/quorvel.1
  COMMENT "Compressing the manual page")
add_custom_target(quorvel_man_page ALL DEPENDS ${QUORVEL_MAN_PAGE})
install(FILES ${QUORVEL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples FILES_MATCHING PATTERN "*.json")

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "The quorvel developers")
set(CPACK_PACKAGE_CONTACT "The quorvel developers <quorvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # library dependencies computed by dpkg-shlibdeps
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core")
set(CPACK_STRIP_FILES ON)
include(CPack)

# What `cmake --install` puts where, and the Debian package `cpack -G DEB` builds.
include(GNUInstallDirs)

install(TARGETS quorvel quorvel-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Who answers for the Debian package (its Maintainer field and changelog).
set(QUORVEL_MAINTAINER "The quorvel developers <quorvel@users.noreply.github.com>" CACHE STRING
    "Maintainer of the Debian package: Name <address>")

# A file configured from the source tree and compressed as distributions ship
# them; `gzipped` names the result.
function(quorvel_gzipped source name gzipped)
  configure_file(${source} ${CMAKE_CURRENT_BINARY_DIR}/${name} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/${name} > ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}
    COMMENT "Compressing ${name}")
  set(${gzipped} ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz PARENT_SCOPE)
endfunction()

quorvel_gzipped(docs/quorvel.1.in quorvel.1 QUORVEL_MAN_PAGE)
quorvel_gzipped(docs/quorvel-record.1.in quorvel-record.1 QUORVEL_RECORD_MAN_PAGE)
quorvel_gzipped(packaging/debian/changelog.in changelog QUORVEL_CHANGELOG)
add_custom_target(quorvel_shipped_docs ALL DEPENDS ${QUORVEL_MAN_PAGE} ${QUORVEL_RECORD_MAN_PAGE} ${QUORVEL_CHANGELOG})
install(FILES ${QUORVEL_MAN_PAGE} ${QUORVEL_RECORD_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence as Debian states it (machine-readable, pointing at the system's
# copy of the Apache licence), and the changelog.
install(FILES README.md packaging/debian/copyright ${QUORVEL_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples FILES_MATCHING PATTERN "*.json")

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "The quorvel developers")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "\
quorvel is a helper process that a desktop meeting-notes or dictation
application starts as a child and speaks to over standard input and output.
.
The meeting observer reads the live captions, the active speaker, the user's
microphone mute state and the window frame of a Google Meet tab or a Microsoft
Teams call window through the desktop's accessibility interface (AT-SPI2), and
writes them as tab-separated lines several times a second. It also reports
which processes capture from a microphone.
.
The dictation helper watches a trigger key, reports key events as JSON lines,
writes the clipboard and pastes into the application that was in front, on X11
and Wayland desktops.
.
quorvel-record records a window's accessibility tree for replay on quorvel's
in-memory desktop.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # library dependencies computed by dpkg-shlibdeps
# libpulse is loaded when `mic` first asks the sound server (without it, the
# kernel's capture devices answer), so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core, libpulse0")
set(CPACK_STRIP_FILES ON)
include(CPack)

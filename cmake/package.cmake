# Desktop integration and the Debian package.
#
# Built beside the program: the icon as PNGs in every usual size (build/icons/hicolor/..., also
# used by the window when started from the build folder) and the compressed manual page. The
# install rules lay out /usr (bin, the GTK module, menu entry, icons, AppStream metadata, manual
# page, Debian copyright and changelog); `cpack -G DEB` packs them. scripts/package.sh configures
# a build folder with the prefix /usr and runs both.

set(TALMORA_ID de.talmora.app)
set(TALMORA_DATA "${CMAKE_SOURCE_DIR}/data")
set(TALMORA_ICON_SVG "${TALMORA_DATA}/${TALMORA_ID}.svg")
set(TALMORA_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(TALMORA_ICON_DIR "${CMAKE_BINARY_DIR}/icons/hicolor")

find_program(RSVG_CONVERT rsvg-convert)
find_program(GZIP gzip REQUIRED)
set(TALMORA_DESKTOP_FILES "")
if(RSVG_CONVERT)
  foreach(size IN LISTS TALMORA_ICON_SIZES)
    set(png "${TALMORA_ICON_DIR}/${size}x${size}/apps/${TALMORA_ID}.png")
    add_custom_command(
      OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${TALMORA_ICON_DIR}/${size}x${size}/apps"
      COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${TALMORA_ICON_SVG}"
      DEPENDS "${TALMORA_ICON_SVG}"
      VERBATIM)
    list(APPEND TALMORA_DESKTOP_FILES "${png}")
  endforeach()
else()
  message(WARNING "rsvg-convert fehlt (librsvg2-bin): das Symbol wird nur als SVG gebaut")
endif()
set(TALMORA_ICON_SCALABLE "${TALMORA_ICON_DIR}/scalable/apps/${TALMORA_ID}.svg")
add_custom_command(
  OUTPUT "${TALMORA_ICON_SCALABLE}"
  COMMAND ${CMAKE_COMMAND} -E copy "${TALMORA_ICON_SVG}" "${TALMORA_ICON_SCALABLE}"
  DEPENDS "${TALMORA_ICON_SVG}"
  VERBATIM)
list(APPEND TALMORA_DESKTOP_FILES "${TALMORA_ICON_SCALABLE}")

# Compressed without name or time stamp (gzip -9n), so the package builds reproducibly.
set(TALMORA_GZ_DIR "${CMAKE_BINARY_DIR}/generated/gz")
foreach(pair "talmora.1|${TALMORA_DATA}/talmora.1" "changelog|${TALMORA_DATA}/debian/changelog")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 source)
  add_custom_command(
    OUTPUT "${TALMORA_GZ_DIR}/${name}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${TALMORA_GZ_DIR}"
    COMMAND sh -c "\"${GZIP}\" -9n < \"${source}\" > \"${TALMORA_GZ_DIR}/${name}.gz\""
    DEPENDS "${source}"
    VERBATIM)
  list(APPEND TALMORA_DESKTOP_FILES "${TALMORA_GZ_DIR}/${name}.gz")
endforeach()
add_custom_target(talmora_desktop_files ALL DEPENDS ${TALMORA_DESKTOP_FILES})

# --- Install layout -----------------------------------------------------------------------------
install(TARGETS talmora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS talmora_gtk LIBRARY DESTINATION "${TALMORA_MODULE_INSTALL_DIR}")
install(FILES "${TALMORA_DATA}/${TALMORA_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${TALMORA_DATA}/${TALMORA_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(DIRECTORY "${TALMORA_ICON_DIR}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES "${TALMORA_GZ_DIR}/talmora.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${TALMORA_DATA}/debian/copyright" "${TALMORA_GZ_DIR}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# --- Debian package -----------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talmora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Talmora <kontakt@talmora.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vereinsverwaltung für den Vorstand eines Vereins")
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Talmora führt Mitglieder und Gruppen, Mitgliedsbeiträge mit SEPA-Lastschrift,\n\
das Kassenbuch mit Belegen, Termine, Mitteilungen und Dokumente eines Vereins\n\
in einer Datei auf dem eigenen Rechner. Es erstellt Kassenbericht,\n\
Mitgliederliste und Zuwendungsbestätigung als PDF, liest und schreibt\n\
Mitgliederlisten als Tabellen und sichert alle Daten.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://talmora.de/")
# Library dependencies are read from the binaries with dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Control files with the modes dpkg-deb itself would give them (0644/0755).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

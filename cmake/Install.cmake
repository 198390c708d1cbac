# Installing (cmake --install, under any prefix and DESTDIR) and the Debian package (cpack -G DEB).
#
# The editor finds its language file, its bundled skins and a vendor backlight library in its
# own folder (the module folder), so the programs live together in one folder of their own,
# GARBWISE_INSTALL_PROGRAMDIR under the prefix; the PATH entries in the prefix's bin folder are
# relative links into it, which the module-folder lookup resolves (/proc/self/exe names the
# link's target), so the tree works wherever it is unpacked.

include(GNUInstallDirs)
# The documentation folder is named after the package, not after the CMake project.
set(garbwise_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/garbwise)

# A private program folder sits in lib/<package>, as Debian keeps /usr/lib/firefox-esr: the
# multiarch library folder of GNUInstallDirs is for shared libraries.
set(GARBWISE_INSTALL_PROGRAMDIR "lib/garbwise" CACHE STRING
    "The programs' own folder, relative to the prefix: programs, language file, bundled skins")
# Where the AppStream metainfo points for a screenshot of the main window.
set(GARBWISE_SCREENSHOT_URL "https://example.org/garbwise/screenshots/main-window.png" CACHE STRING
    "The screenshot of the main window named in the AppStream metainfo")
# The date of the release that PROJECT_VERSION names: the metainfo's release and the package's
# changelog. Change it together with the version in the project() call.
set(GARBWISE_RELEASE_DATE "2026-12-22")
set(GARBWISE_MAINTAINER "The Vantel Garbwise developers <garbwise@example.org>")

set(garbwise_app_id org.vantel.Garbwise)
set(garbwise_programs garbwise garbwise-render garbwise-check)

# The programs, the language file and the bundled skins, together.
install(TARGETS ${garbwise_programs} RUNTIME DESTINATION ${GARBWISE_INSTALL_PROGRAMDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/english.lang.txt DESTINATION ${GARBWISE_INSTALL_PROGRAMDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/skins DESTINATION ${GARBWISE_INSTALL_PROGRAMDIR})
# Its presence tells the editor that this folder is not the user's: each user's skins are kept
# in their own data folder, seeded from the bundled ones (see src/app/skins_folder.h).
install(FILES ${PROJECT_SOURCE_DIR}/desktop/per-user-skins DESTINATION ${GARBWISE_INSTALL_PROGRAMDIR})

# The PATH entries: relative links, computed when installing, so --prefix and DESTDIR both hold.
foreach(program ${garbwise_programs})
  install(CODE "
    set(bin \"${CMAKE_INSTALL_BINDIR}\")
    set(programs \"${GARBWISE_INSTALL_PROGRAMDIR}\")
    cmake_path(ABSOLUTE_PATH bin BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" NORMALIZE)
    cmake_path(ABSOLUTE_PATH programs BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" NORMALIZE)
    file(RELATIVE_PATH target \"\${bin}\" \"\${programs}/${program}\")
    set(link \"\$ENV{DESTDIR}\${bin}/${program}\")
    message(STATUS \"Installing: \${link} -> \${target}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${bin}\")
    file(CREATE_LINK \"\${target}\" \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")
  ")
endforeach()

# Desktop integration: the menu entry, the skin file type, the icon and the AppStream metadata.
install(FILES ${PROJECT_SOURCE_DIR}/desktop/${garbwise_app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/${garbwise_app_id}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/icons/${garbwise_app_id}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/icons/${garbwise_app_id}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${garbwise_app_id}.png)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/desktop/${garbwise_app_id}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${garbwise_app_id}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${garbwise_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages, from what each program's --help prints (help2man), gzipped as Debian keeps them.
find_program(GARBWISE_HELP2MAN help2man)
find_program(GARBWISE_GZIP gzip)
if(GARBWISE_HELP2MAN AND GARBWISE_GZIP)
  set(pages)
  foreach(program ${garbwise_programs})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
              -DINCLUDE=${PROJECT_SOURCE_DIR}/man/${program}.h2m -DVERSION=${PROJECT_VERSION}
              -DHELP2MAN=${GARBWISE_HELP2MAN} -DGZIP=${GARBWISE_GZIP} -DWORK=${CMAKE_BINARY_DIR}/man
              -DOUTPUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/man/${program}.h2m ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      COMMENT "Writing the man page of ${program}")
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(garbwise_man ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man or gzip not found: no man pages (install help2man)")
endif()

# The changelog's date in the form Debian wants ("Tue, 22 Dec 2026 00:00:00 +0000"); the day of
# the week by Zeller's rule.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" date_parts "${GARBWISE_RELEASE_DATE}")
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
set(y ${year})
set(m ${month})
if(m LESS 3)
  math(EXPR m "${m} + 12")
  math(EXPR y "${y} - 1")
endif()
math(EXPR weekday "(${day} + (13 * (${m} + 1)) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) % 7")
set(weekday_names Sat Sun Mon Tue Wed Thu Fri)
list(GET weekday_names ${weekday} weekday_name)
math(EXPR month_index "${month} - 1")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET month_names ${month_index} month_name)
set(GARBWISE_CHANGELOG_DATE "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000")

# The package's documents: the copyright and the changelog, gzipped.
configure_file(${PROJECT_SOURCE_DIR}/desktop/changelog.in ${CMAKE_BINARY_DIR}/desktop/changelog @ONLY)
if(GARBWISE_GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/desktop/changelog.gz
    COMMAND ${GARBWISE_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/desktop/changelog > ${CMAKE_BINARY_DIR}/desktop/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/desktop/changelog)
  add_custom_target(garbwise_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/desktop/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/desktop/changelog.gz DESTINATION ${garbwise_docdir})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/desktop/copyright ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${garbwise_docdir})

# The Debian package: cpack -G DEB in the build folder gives garbwise_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME garbwise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantel Garbwise developers")
set(CPACK_PACKAGE_CONTACT "${GARBWISE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skin editor of the Vantel Today-screen indicators")
set(CPACK_PACKAGE_DESCRIPTION "Vantel Garbwise is the skin editor of Vantel, a Today-screen indicator
plug-in for Pocket PC devices. It shows each item of a skin exactly as the
plug-in draws it, with this machine's real figures, and saves files that
the plug-in reads unchanged. garbwise-render draws a skin headless to a PNG
picture, garbwise-check checks skin files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as dh_strip strips (cmake/DebPackage.cmake), which also adds the lintian overrides.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebPackage.cmake)
set(CPACK_GARBWISE_STRIP ${CMAKE_STRIP})
set(CPACK_GARBWISE_SOURCE ${PROJECT_SOURCE_DIR})
set(CPACK_GARBWISE_PROGRAMDIR ${GARBWISE_INSTALL_PROGRAMDIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The device's face is Tahoma (the metric copy of fonts-wine), else DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

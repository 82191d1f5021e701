# Desktop integration and the Debian package. The program itself and the
# shipped palettes are installed by their own folders (src/app, src/ui).

set(VELTRIN_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Menu entry, software-centre data and the icon in every size the desktop asks for.
install(FILES ${VELTRIN_PACKAGING_DIR}/veltrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELTRIN_PACKAGING_DIR}/veltrin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME org.example.veltrin.metainfo.xml)
install(FILES ${VELTRIN_PACKAGING_DIR}/icons/veltrin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${VELTRIN_PACKAGING_DIR}/icons/${size}x${size}/veltrin.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page of the program and its command line.
install(FILES ${PROJECT_SOURCE_DIR}/docs/veltrin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user guide with its pictures; its links stay relative, so it reads the same installed.
install(FILES ${PROJECT_SOURCE_DIR}/docs/user-guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(VELTRIN_BUILD_TESTS)
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(DESKTOP_FILE_VALIDATE)
    add_test(NAME packaging.DesktopEntry COMMAND ${DESKTOP_FILE_VALIDATE} ${VELTRIN_PACKAGING_DIR}/veltrin.desktop)
    # desktop-file-validate exits 0 on hints too; only errors and warnings fail.
    set_tests_properties(packaging.DesktopEntry PROPERTIES FAIL_REGULAR_EXPRESSION "error:|warning:")
  endif()
  add_test(NAME packaging.InstallLayout
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -DPREFIX=${PROJECT_BINARY_DIR}/install-check
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckInstall.cmake)
endif()

# CPack: a Debian package, veltrin_<version>_<arch>.deb, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrin)
set(CPACK_PACKAGE_VENDOR "The Veltrin team")
set(CPACK_PACKAGE_CONTACT "The Veltrin team <team@veltrin.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop explorer of Mandelbrot and Julia sets")
set(CPACK_PACKAGE_DESCRIPTION
    "Veltrin draws the Mandelbrot set and Julia sets of z <- z^2 + c into a render window, zooms in where you drag, renders Julia animations to numbered BMP files, loads 256-colour palettes from 8-bit BMP and JASC-PAL files, saves pictures and shows palettes in a viewer. It exports views at any size to PNG files that keep their parameters, and renders pictures and animations from the command line with no display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Veltrin team <team@veltrin.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELTRIN_HOMEPAGE})
# Library dependencies come from dpkg-shlibdeps; Qt's window-system plugins are
# loaded at run time, so nothing links them and they are named by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Zoom videos are encoded by an ffmpeg child process; without it they are PNG frames.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, ffmpeg")
include(CPack)

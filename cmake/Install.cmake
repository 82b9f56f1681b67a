# Installation and the Debian package: `cmake --install <build>` puts the launcher and the
# tools in bin, the program's modules in lib/lumora (where the launcher looks for them,
# relative to its own folder) and the desktop entry with its icon in share;
# `cpack -G DEB` in the build folder makes lumora_<version>_<arch>.deb of the same files.
# Every install() rule of the tree goes into the package: none is tied to a component.

install(TARGETS Lumora lumora-update RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Not the multiarch libdir: the launcher finds its modules in <bindir>/../lib/lumora.
get_property(lumora_modules GLOBAL PROPERTY LUMORA_MODULES)
install(TARGETS ${lumora_modules} LIBRARY DESTINATION lib/lumora)

# The entry is hidden from menus (the launcher is started through a package's link);
# it gives the running launcher's windows their name and icon.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lumora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lumora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Zunvy)
set(CPACK_PACKAGE_CONTACT "Zunvy <packages@zunvy.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Launcher and dashboard for packages of automation bots")
set(CPACK_PACKAGE_DESCRIPTION [[
Lumora shows a package of automation bots, a folder that holds a link to the
launcher beside its bots, their engines, tutorials and support files, as the
package's own window: its bots, guides, workbooks, news and updates. One
installed launcher serves many packages.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The shipped binaries carry no debugging information; it stays in the build folder.
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps reads the modules as it reads the programs; nothing links them (the
# launcher loads them), so it needs no search path of ours.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries that dpkg-shlibdeps finds: Qt loads the X11 platform plugin at
# run time, where it cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
include(CPack)

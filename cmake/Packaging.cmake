# The Debian package "quorvane": the three programs, the desktop entry, the icon in the hicolor theme and
# the AppStream metainfo, as the install rules place them under /usr. CPack writes the control file; the
# shared libraries the programs link are turned into package dependencies by dpkg-shlibdeps, and what is
# loaded at run time without being linked is declared here.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorvane")
set(CPACK_PACKAGE_VENDOR "QuorvaneTessaly")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Copy wholesale offers into import packages for a listing assistant")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop tool for online shop owners: collect offer addresses from a wholesale marketplace (one offer, \
one category of a shop, or a whole shop), fetch every offer, clean its title and description, download its \
pictures and write an import package for a listing assistant. Holds the desktop program (quorvane), the \
same work without a window (quorvane-cli) and a sandbox marketplace for trying it out (quorvane-sim).")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME "quorvane")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quorvane_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QuorvaneTessaly developers <quorvane@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUORVANE_GUI)
    # Loaded as plug-ins or resources, never linked: the Chinese texts of Qt's standard dialogs.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
    # Opening addresses and files with the desktop's programs, the Chinese font of the artwork, and the
    # spreadsheet conversion of the list menu.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-wqy-microhei")
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc-nogui | libreoffice-calc")
endif()

include(CPack)

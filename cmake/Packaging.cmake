# A Debian package of what cmake --install puts under the prefix. The libraries it needs come from
# dpkg-shlibdeps; Qt's platform plugins are loaded at run time, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lintrove)
set(CPACK_PACKAGE_VENDOR "Lintrove")
set(CPACK_PACKAGE_CONTACT "Lintrove developers <lintrove@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "crawl a web site and write its XML sitemap")
set(CPACK_PACKAGE_DESCRIPTION
    "Lintrove walks every page of a web site from a start URL, shows each page as it is\nfound and saves a Sitemaps 0.9 file. lintrove-crawl runs the same crawl without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

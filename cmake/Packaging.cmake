# A Debian package of what `cmake --install` puts in place. Its library dependencies are read
# from the program itself (dpkg-shlibdeps), so they follow whatever Debian's Qt, curl and ICU are.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Kiv")
set(CPACK_PACKAGE_CONTACT "Kiv <support@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the history's SQLite driver as a plugin, which dpkg-shlibdeps cannot see. The windows
# are Chinese: without a CJK font every character is an empty box. Web pages (the key shop, the
# download) open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FTQ_HOME_PAGE}")
# Qt's own Chinese texts for dialog buttons come from the translations (without them the program
# labels the buttons itself).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The summary comes first; each line here becomes a line of the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
A small client for a paid look-up service: type a purchased key and it shows
the activation record of an iPhone in a six-line report (model, serial number
or IMEI, first activation, last restore, FaceTime number, look-ups left).

It also binds a key to a serial number or IMEI, checks for updates at every
start, remembers the key, keeps a history of look-ups that exports to an Excel
workbook or CSV, and comes with 33 skins. Its windows speak Chinese.]])
include(CPack)

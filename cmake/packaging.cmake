# The Debian package: programs under /opt/zorb/bin, the installation data under
# /opt/zorb/data (where zorb-install looks for it beside its own folder), desktop entries
# and an icon. The menu entry starts zorb-station, which opens the user's own station
# (~/.local/share/zorb) and makes it on the first start. scripts/package builds it with CPack.

set(ZORB_PREFIX /opt/zorb)
install(TARGETS zorb keld zorb-install zorb-station zorbdat zorbscale indicatorsim zorbdemo zorbverify
        RUNTIME DESTINATION ${ZORB_PREFIX}/bin)
install(FILES ${ZORB_DATA_OUT}/zorb.dat ${ZORB_DATA_OUT}/zorb.lgo ${ZORB_DATA_OUT}/zorbhlp.ind
              ${ZORB_DATA_OUT}/zorb.up ${ZORB_DATA_OUT}/merleg.up
        DESTINATION ${ZORB_PREFIX}/data)
install(DIRECTORY ${ZORB_DATA_OUT}/hlp DESTINATION ${ZORB_PREFIX}/data)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/reports DESTINATION ${ZORB_PREFIX}/data)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/zorb.desktop ${PROJECT_SOURCE_DIR}/data/desktop/zorb-keld.desktop
        DESTINATION /usr/share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/zorb.svg DESTINATION /usr/share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_CONTACT "zorb developers <zorb@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Weighbridge ticketing for grain stores and crop dryers")
set(CPACK_PACKAGE_DESCRIPTION
    "zorb weighs lorries in and out on a weighbridge: weighing tickets with gross, tare, net,\n deductions and crop drying, master data, lists and printouts, a weighing indicator on a\n serial line. keld backs up and restores the station's data folder.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # zorb_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The embedded database engine is loaded at run time, so the libraries do not name it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, firebird3.0-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/desktop/postinst)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_SET_DESTDIR OFF)
include(CPack)

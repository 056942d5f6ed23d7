# Read by cpack once per package kind (CPACK_GENERATOR holds the one being made).
if(CPACK_GENERATOR STREQUAL "DEB")
    # The folder under /opt, with the launcher and the menu entry; one package for both parts.
    set(CPACK_SET_DESTDIR ON)
    set(CPACK_INSTALL_PREFIX "${CPACK_CINARCA_CARTELLA_DEB}")
    set(CPACK_COMPONENTS_ALL cartella menu)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
else()
    # The program folder alone, named Cinarca as in the build, to unpack anywhere and start in place.
    set(CPACK_COMPONENTS_ALL cartella)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    set(CPACK_PACKAGING_INSTALL_PREFIX "/Cinarca")
endif()

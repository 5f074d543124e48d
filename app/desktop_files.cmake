# What makes the dialog a desktop citizen: the launcher entry, the MIME type of
# PVA recordings, the icons at every size a launcher asks for, and the AppStream
# metainfo that software centres read.

set(KORVANE_APPSTREAM_ID org.korvane.korvane)
set(res ${CMAKE_CURRENT_SOURCE_DIR}/res)

install(FILES ${res}/korvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${res}/korvane-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME korvane.xml)

# Icons: the bitmaps are rendered from the one scalable drawing at build time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)  # Debian package librsvg2-bin
set(icon_root ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
set(rendered_icons)
foreach(size 48 64 128 256)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/korvane.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${res}/korvane.svg
    DEPENDS ${res}/korvane.svg
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND rendered_icons ${png})
  install(FILES ${png} DESTINATION ${icon_root}/${size}x${size}/apps)
endforeach()
add_custom_target(korvane_icons ALL DEPENDS ${rendered_icons})
install(FILES ${res}/korvane.svg DESTINATION ${icon_root}/scalable/apps)
install(FILES ${res}/korvane-32.xpm DESTINATION ${icon_root}/32x32/apps RENAME korvane.xpm)
install(FILES ${res}/korvane-16.xpm DESTINATION ${icon_root}/16x16/apps RENAME korvane.xpm)

# The metainfo lists each release by hand; the one being built must be there.
file(READ ${res}/korvane.metainfo.xml.in metainfo_template)
string(FIND "${metainfo_template}" "<release version=\"${PROJECT_VERSION}\"" release_entry)
if(release_entry EQUAL -1)
  message(FATAL_ERROR "app/res/korvane.metainfo.xml.in has no <release> entry for version ${PROJECT_VERSION}")
endif()
set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${KORVANE_APPSTREAM_ID}.metainfo.xml)
configure_file(${res}/korvane.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

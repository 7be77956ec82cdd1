# What an install lays out under its prefix (PREFIX/bin, or games for the
# Debian package, PREFIX/share/...). The game finds its data from its own
# place: BINDIR/../share/kavotia, so BINDIR is one folder below the prefix.
include(GNUInstallDirs)

install(TARGETS kavotia cg2tool kavotia-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The odds tool plays the game in its own process, and finds the game's data
# from its place as the game does.
if(TARGET kavotia-odds)
  install(TARGETS kavotia-odds RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The window, the terminal and the network (--join), loaded by the program
# when chosen; it looks for them in BINDIR/../lib/kavotia.
foreach(module kavotia-window kavotia-terminal kavotia-network)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION lib/kavotia)
  endif()
endforeach()
install(FILES ${KAVOTIA_DATA_DIR}/kavotia.dat ${KAVOTIA_DATA_DIR}/kavotia.cg2 ${KAVOTIA_DATA_DIR}/how-to-play.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kavotia)
install(FILES ${CMAKE_SOURCE_DIR}/docs/kavotia.6 ${CMAKE_SOURCE_DIR}/docs/cg2tool.6
              ${CMAKE_SOURCE_DIR}/docs/kavotia-server.6 ${CMAKE_SOURCE_DIR}/docs/kavotia-odds.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/data/kavotia.desktop ${CMAKE_SOURCE_DIR}/data/kavotia-spoken.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${KAVOTIA_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/docs/font.md
              ${CMAKE_SOURCE_DIR}/docs/how-to-play.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

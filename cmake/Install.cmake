# `cmake --install <build> --prefix DIR` lays Velmora out as a desktop program
# (the Debian package does the same with DIR = /usr):
#   DIR/lib/velmora/Velmora.app    the bundle, with the launcher inside it
#   DIR/bin/velmora                the command: a link to the program in the bundle
#   DIR/share/applications, icons/hicolor, metainfo, man/man1, doc/velmora
# `--strip` strips the installed programs; the package always does.
include(GNUInstallDirs)

set(VELMORA_RELEASE_DATE 2026-12-22)
set(VELMORA_RELEASE_TIME "Tue, 22 Dec 2026 00:00:00 +0000")
set(VELMORA_MAINTAINER "The Velmora developers <velmora@example.org>")

# The bundle is the program's private folder, kept where Debian keeps those:
# lib/<package>, the same on every architecture.
set(VELMORA_INSTALL_BUNDLE_DIR lib/velmora)
set(bundle ${VELMORA_INSTALL_BUNDLE_DIR}/Velmora.app)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)
set(read_only OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(folders OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The bundle's files; the programs in it are installed as targets, so that
# their build-tree run paths go and --strip strips them.
install(DIRECTORY ${VELMORA_APP_BUNDLE_DIR} DESTINATION ${VELMORA_INSTALL_BUNDLE_DIR}
  FILE_PERMISSIONS ${read_only} DIRECTORY_PERMISSIONS ${folders}
  REGEX "/Contents/MacOS/[^/]+$" EXCLUDE)
install(TARGETS Velmora RUNTIME DESTINATION ${bundle}/Contents/MacOS)
install(TARGETS launcher RUNTIME DESTINATION ${bundle}/Contents/Library/LoginItems/launcher.app/Contents/MacOS)

# The bundle finds itself from /proc/self/exe, which resolves symbolic links, so
# the command can be a link into the bundle. A relative link keeps a staged
# (DESTDIR) install and a moved prefix working.
install(CODE "set(velmora_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(velmora_program \"${bundle}/Contents/MacOS/Velmora\")")
install(CODE [[
  file(RELATIVE_PATH velmora_link "${CMAKE_INSTALL_PREFIX}/${velmora_bindir}" "${CMAKE_INSTALL_PREFIX}/${velmora_program}")
  set(velmora_command "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${velmora_bindir}/velmora")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${velmora_bindir}")
  message(STATUS "Installing: ${velmora_command}")
  file(CREATE_LINK "${velmora_link}" "${velmora_command}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${velmora_command}")
]])

# The menu entry names the command by its absolute path, so it works for
# prefixes outside PATH too. The path is quoted as one Exec argument, then the
# value gets the string escapes (so a backslash ends up as four). The entry is
# written straight to its destination: an install writes nothing into the
# build tree, so installs to several prefixes can run at once.
install(CODE "set(velmora_entry_template \"${packaging}/org.velmora.Velmora.desktop.in\")
  set(velmora_applications \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(CODE [[
  set(exec "${CMAKE_INSTALL_PREFIX}/${velmora_bindir}/velmora")
  foreach(special IN ITEMS "\\" "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" exec "${exec}")
  endforeach()
  string(REPLACE "%" "%%" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\n" "\\n" exec "${exec}")
  string(REPLACE "\t" "\\t" exec "${exec}")
  string(REPLACE "\r" "\\r" VELMORA_DESKTOP_EXEC "${exec}")
  file(READ "${velmora_entry_template}" velmora_entry_text)
  string(CONFIGURE "${velmora_entry_text}" velmora_entry_text @ONLY)
  set(velmora_entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${velmora_applications}/org.velmora.Velmora.desktop")
  message(STATUS "Installing: ${velmora_entry}")
  file(WRITE "${velmora_entry}" "${velmora_entry_text}")
  file(CHMOD "${velmora_entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${velmora_entry}")
]])

install(DIRECTORY ${packaging}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
  FILE_PERMISSIONS ${read_only} DIRECTORY_PERMISSIONS ${folders})

# The metadata, the man page and the Debian changelog carry the version and
# release date; the copyright file is made from LICENSE.
configure_file(${packaging}/org.velmora.Velmora.metainfo.xml.in ${generated}/org.velmora.Velmora.metainfo.xml @ONLY)
configure_file(${packaging}/velmora.1 ${generated}/velmora.1 @ONLY)
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
include(${CMAKE_CURRENT_LIST_DIR}/Copyright.cmake)

# Man pages and changelogs are kept compressed, without a time stamp so that
# every build gives the same bytes.
set(compressed)
foreach(file IN ITEMS velmora.1 changelog)
  add_custom_command(OUTPUT ${generated}/${file}.gz
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${generated}/${file} ${generated}/${file}.gz
    DEPENDS ${generated}/${file}
    VERBATIM)
  list(APPEND compressed ${generated}/${file}.gz)
endforeach()
add_custom_target(velmora_packaging_files ALL DEPENDS ${compressed})

install(FILES ${generated}/org.velmora.Velmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  PERMISSIONS ${read_only})
install(FILES ${generated}/velmora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 PERMISSIONS ${read_only})
install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmora
  PERMISSIONS ${read_only})

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)

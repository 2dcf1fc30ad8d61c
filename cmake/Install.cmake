# `cmake --install <build> --prefix DIR` puts the whole Velmora bundle (with the
# launcher inside it) under DIR/lib/velmora, a `velmora` command in DIR/bin and a
# desktop entry for application menus in DIR/share/applications.

install(DIRECTORY ${VELMORA_APP_BUNDLE_DIR} DESTINATION lib/velmora USE_SOURCE_PERMISSIONS)

# The bundle finds itself from /proc/self/exe, which resolves symbolic links, so
# the command can be a link into the bundle. A relative link keeps a staged
# (DESTDIR) install and a moved prefix working.
install(CODE [[
  set(velmora_command "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/velmora")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  message(STATUS "Installing: ${velmora_command}")
  file(CREATE_LINK ../lib/velmora/Velmora.app/Contents/MacOS/Velmora "${velmora_command}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${velmora_command}")
]])

# The entry names the command by its absolute path, so it works for prefixes
# outside PATH. The path is quoted and escaped by the Desktop Entry rules: first
# as one quoted Exec argument, then as a key-file string.
install(CODE "set(velmora_desktop_id \"${VELMORA_BUNDLE_ID}\")")
install(CODE [[
  set(exec "${CMAKE_INSTALL_PREFIX}/bin/velmora")
  foreach(special IN ITEMS "\\" "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" exec "${exec}")
  endforeach()
  string(REPLACE "%" "%%" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\n" "\\n" exec "${exec}")
  string(REPLACE "\t" "\\t" exec "${exec}")
  string(REPLACE "\r" "\\r" exec "${exec}")

  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${velmora_desktop_id}.desktop")
  message(STATUS "Installing: ${entry}")
  file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Version=1.5
Name=Velmora
GenericName=System Monitor
Comment=CPU, memory and disk usage in the status bar
Exec=${exec}
Terminal=false
StartupNotify=false
Categories=System;Monitor;
Keywords=cpu;memory;disk;usage;
")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
]])

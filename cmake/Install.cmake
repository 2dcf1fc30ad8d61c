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

# The entry names the command and the icon by absolute paths, so it works for
# prefixes outside PATH and the icon theme. Values get the Desktop Entry string
# escapes; the command is first quoted as one Exec argument.
install(CODE "set(velmora_desktop_id \"${VELMORA_BUNDLE_ID}\")")
install(CODE [[
  function(velmora_escaped_value out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\n" "\\n" value "${value}")
    string(REPLACE "\t" "\\t" value "${value}")
    string(REPLACE "\r" "\\r" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
  endfunction()

  set(exec "${CMAKE_INSTALL_PREFIX}/bin/velmora")
  foreach(special IN ITEMS "\\" "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" exec "${exec}")
  endforeach()
  string(REPLACE "%" "%%" exec "${exec}")
  velmora_escaped_value(exec "\"${exec}\"")

  set(icon_line "")
  set(icon "${CMAKE_INSTALL_PREFIX}/lib/velmora/Velmora.app/Contents/Resources/tray_icon_44.png")
  if(EXISTS "$ENV{DESTDIR}${icon}")
    velmora_escaped_value(icon "${icon}")
    set(icon_line "Icon=${icon}\n")
  endif()

  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${velmora_desktop_id}.desktop")
  message(STATUS "Installing: ${entry}")
  file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Version=1.5
Name=Velmora
GenericName=System Monitor
Comment=CPU, memory and disk usage in the status bar
Exec=${exec}
${icon_line}Terminal=false
StartupNotify=false
Categories=System;Monitor;
Keywords=cpu;memory;disk;usage;
")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
]])

# The package's copyright file, in Debian's machine-readable format, made from
# LICENSE: its copyright line and its terms. The MIT terms are named "Expat"
# there, the format's name for them.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(holders)
set(terms)
set(in_terms FALSE)
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holders "${CMAKE_MATCH_1}")
    set(in_terms TRUE)
  elseif(in_terms AND line STREQUAL "")
    string(APPEND terms " .\n")
  elseif(in_terms)
    string(APPEND terms " ${line}\n")
  endif()
endforeach()
# The blank line after the copyright line opens the terms; it is no line of them.
string(REGEX REPLACE "^ \\.\n" "" terms "${terms}")
if(NOT holders OR NOT terms)
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line followed by the terms")
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Velmora

Files: *
Copyright: ${holders}
License: Expat
${terms}" @ONLY)

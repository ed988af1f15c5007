# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# A program of the Windows build as the installer and the zip ship it:
#
#   www_windows_program(TARGET DESCRIPTION text
#                       [WINDOWED NAME start-menu-name] [FIREWALL TCP|UDP port])
#
# Every program gets a resource file with its version (the project's), the German
# DESCRIPTION (what Explorer and the Task Manager show) and a manifest. A WINDOWED program
# is a GUI executable (no console window opens with it) with its icon,
# packaging/windows/icons/TARGET.ico, and gets a Start-menu entry named NAME. FIREWALL
# names the port on which the program takes connections or datagrams from the other
# machines of the class; the installer opens it for this program.
#
# The programs are kept, in the order of the calls, in the global property
# WWW_WINDOWS_PROGRAMS; each target carries its NAME and FIREWALL in the properties
# WWW_START_MENU_NAME and WWW_FIREWALL.
function(www_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOWED" "NAME;DESCRIPTION" "FIREWALL")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_DESCRIPTION)
    message(FATAL_ERROR "www_windows_program(${target}): DESCRIPTION text [WINDOWED NAME name] "
                        "[FIREWALL TCP|UDP port]")
  endif()
  if(arg_WINDOWED AND NOT arg_NAME)
    message(FATAL_ERROR "www_windows_program(${target}): a WINDOWED program needs a NAME")
  endif()
  if(arg_FIREWALL AND NOT arg_FIREWALL MATCHES "^(TCP|UDP);[0-9]+$")
    message(FATAL_ERROR "www_windows_program(${target}): FIREWALL TCP|UDP port")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "www_windows_program(${target}): no such target")
  endif()

  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(WWW_RC_PROGRAM ${target})
  set(WWW_RC_DESCRIPTION ${arg_DESCRIPTION})
  set(WWW_RC_MANIFEST ${here}/program.manifest)
  set(depends ${WWW_RC_MANIFEST})
  if(arg_WINDOWED)
    set(icon ${here}/icons/${target}.ico)
    if(NOT EXISTS ${icon})
      message(FATAL_ERROR "www_windows_program(${target}): ${icon} is missing "
                          "(packaging/windows/make-icons.sh makes it from packaging/icons/)")
    endif()
    set(WWW_RC_ICON_LINE "// The program's icon: the first one Explorer finds.\n1 ICON \"${icon}\"")
    list(APPEND depends ${icon})
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  else()
    set(WWW_RC_ICON_LINE "// A console program: no icon of its own.")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/windows/resources/${target}.rc)
  configure_file(${here}/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres does not report the icon and the manifest as dependencies.
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS
                                                                          "${depends}")

  set_property(GLOBAL APPEND PROPERTY WWW_WINDOWS_PROGRAMS ${target})
  set_target_properties(${target} PROPERTIES WWW_START_MENU_NAME "${arg_NAME}"
                                             WWW_FIREWALL "${arg_FIREWALL}")
endfunction()

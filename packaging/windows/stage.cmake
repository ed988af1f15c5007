# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Puts the Windows programs ready to run into one folder (cmake -P, called by the target
# windows_stage of packaging/windows/CMakeLists.txt):
#
#   STAGE        the folder, made anew
#   PROGRAMS     the programs' .exe files               -> STAGE/
#   LIBRARIES    Qt's and the compiler's DLLs           -> STAGE/
#   PLATFORMS    Qt's platform plugins                  -> STAGE/plugins/platforms/
#   STYLES       Qt's style plugins (may be empty)      -> STAGE/plugins/styles/
#   QT_CONF      qt.conf                                -> STAGE/
#   QM           Qt's German texts, qtbase_de.qm        -> STAGE/translations/
#   README       LIESMICH.txt (UTF-8)                   -> STAGE/, Windows-1252 with CR LF
#   LICENCES     name=file pairs                        -> STAGE/lizenzen/name, with CR LF
#   STRIP        the strip program of the compiler (may be empty)
#   FILE_LIST    written: every file of STAGE, one a line, relative, with '\'
#   NSIS_LIST    written: the NSIS macro WWW_REMOVE_FILES that removes those files and
#                then their folders when they are empty
#
# Lists are separated by '|'. Programs and DLLs lose their debugging symbols on the way.
cmake_minimum_required(VERSION 3.25)

foreach(var STAGE PROGRAMS LIBRARIES PLATFORMS QT_CONF QM README FILE_LIST NSIS_LIST)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "stage.cmake: ${var} is not given")
  endif()
endforeach()
foreach(var PROGRAMS LIBRARIES PLATFORMS STYLES LICENCES)
  string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()

if(NOT EXISTS "${QM}")
  message(FATAL_ERROR "Qt's German texts are missing (${QM}): apt-get install "
                      "qt6-translations-l10n, or give their place with -DWWW_QTBASE_DE_QM=FILE")
endif()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")

# copy_binary(FILE FOLDER): the file into the folder, stripped when a strip program is known.
function(copy_binary file folder)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "stage.cmake: ${file} is missing")
  endif()
  file(MAKE_DIRECTORY "${folder}")
  get_filename_component(name "${file}" NAME)
  if(STRIP)
    execute_process(COMMAND "${STRIP}" --strip-unneeded -o "${folder}/${name}" "${file}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "stage.cmake: ${STRIP} failed on ${file}")
    endif()
  else()
    file(COPY "${file}" DESTINATION "${folder}")
  endif()
endfunction()

foreach(file IN LISTS PROGRAMS LIBRARIES)
  copy_binary("${file}" "${STAGE}")
endforeach()
foreach(file IN LISTS PLATFORMS)
  copy_binary("${file}" "${STAGE}/plugins/platforms")
endforeach()
foreach(file IN LISTS STYLES)
  copy_binary("${file}" "${STAGE}/plugins/styles")
endforeach()

file(COPY "${QT_CONF}" DESTINATION "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/translations")
file(COPY "${QM}" DESTINATION "${STAGE}/translations")

# Text for Notepad: CR LF line ends.
function(copy_text from to)
  file(READ "${from}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${to}" "${text}")
endfunction()

# The read-me in Windows-1252, as the settings files are: iconv refuses a character that
# it has not.
copy_text("${README}" "${STAGE}/LIESMICH.utf8")
execute_process(COMMAND iconv -f UTF-8 -t WINDOWS-1252 "${STAGE}/LIESMICH.utf8"
                OUTPUT_FILE "${STAGE}/LIESMICH.txt" RESULT_VARIABLE failed)
file(REMOVE "${STAGE}/LIESMICH.utf8")
if(failed)
  message(FATAL_ERROR "stage.cmake: ${README} does not go into Windows-1252 (iconv)")
endif()

foreach(pair IN LISTS LICENCES)
  string(FIND "${pair}" "=" at)
  string(SUBSTRING "${pair}" 0 ${at} name)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${pair}" ${at} -1 file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "stage.cmake: licence text ${file} is missing")
  endif()
  file(MAKE_DIRECTORY "${STAGE}/lizenzen")
  copy_text("${file}" "${STAGE}/lizenzen/${name}")
endforeach()

# What the installer puts down and its uninstaller takes away again, file by file: never
# a whole folder, so that what others put there stays.
file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT staged)
set(list "")
set(nsis "!macro WWW_REMOVE_FILES\n")
set(folders "")
foreach(file IN LISTS staged)
  get_filename_component(folder "${file}" DIRECTORY)
  while(folder)
    list(APPEND folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  string(REPLACE "/" "\\" file "${file}")
  string(APPEND list "${file}\n")
  string(APPEND nsis "  Delete \"$INSTDIR\\${file}\"\n")
endforeach()
# Deepest first: a folder goes only when it is empty (RMDir without /r).
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" folder "${folder}")
  string(APPEND nsis "  RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
string(APPEND nsis "!macroend\n")
file(WRITE "${FILE_LIST}" "${list}")
file(WRITE "${NSIS_LIST}" "${nsis}")

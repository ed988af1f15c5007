; SPDX-License-Identifier: GPL-3.0-or-later
; SPDX-FileCopyrightText: 2026 www-server developers
;
; The Windows installer, 64-bit, German. The target windows_installer of
; packaging/windows/CMakeLists.txt makes it:
;
;   makensis -DVERSION=1.0.0 -DVERSION_QUAD=1.0.0.0 -DSTAGE=<the staged folder>
;            -DGENERATED=<build>/windows -DICONS=packaging/windows/icons -DOUTFILE=<setup.exe>
;            installer.nsi
;
; It installs for all users into Program Files, adds the Start-menu entries, the firewall
; rules and the entry under "Apps" (Add/Remove Programs), and writes Tavrix.INI beside the
; programs with the class's configuration directory, which it asks for (or takes from
; /KONFIG=... on the command line). Silent (/S):
;
;   www-server-1.0.0-setup.exe /S /KONFIG="\\server\freigabe\www" [/D=D:\Programme\www-server]
;
; (docs/windows.md has the details: quoting, an empty /KONFIG=, updates, exit codes.)
;
; The uninstaller removes exactly what the installer put down, file by file; pages and
; settings in the configuration directory, and files that others put into the program
; folder, stay.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true
ManifestSupportedOS all

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include "${GENERATED}\programs.nsh"
!include "${GENERATED}\files.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\www-server"

Name "www-server ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\www-server"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "www-server ${VERSION}"

; The class's configuration directory as it goes into Tavrix.INI ("Pfad").
Var ConfigDir
; 1 when ConfigDir is to be written: given with /KONFIG=, or confirmed on its page.
Var ConfigChosen
Var ConfigField

; --- Pages --------------------------------------------------------------------------------
!define MUI_ICON "${ICONS}\www-server.ico"
!define MUI_UNICON "${ICONS}\www-server.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "Willkommen bei www-server ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "Dieses Programm installiert www-server für alle Benutzer dieses Rechners: \
${WWW_WINDOWED_PROGRAMS} und das Kommandozeilenprogramm ${WWW_CONSOLE_PROGRAMS}.$\r$\n$\r$\n\
Es fragt nach dem Konfigurationsverzeichnis der Klasse und trägt es neben den Programmen \
in die Datei Tavrix.INI ein. In der Windows-Firewall öffnet es die Ports, auf denen die \
Programme die anderen Rechner der Klasse hören.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
Page custom ConfigPage ConfigPageLeave
; The log stays until "Weiter": it says which firewall rules could be made.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LIESMICH.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "LIESMICH.txt anzeigen"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "www-server wird aus dem unten angegebenen Ordner entfernt, \
mit seinen Verknüpfungen und Firewall-Regeln. Das Konfigurationsverzeichnis der Klasse mit \
ihren Seiten und Einstellungen bleibt, wie es ist."
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "www-server"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "www-server ${VERSION} installieren"
VIAddVersionKey /LANG=${LANG_GERMAN} "CompanyName" "www-server developers"
VIAddVersionKey /LANG=${LANG_GERMAN} "LegalCopyright" "© 2026 www-server developers, GNU GPL 3 oder später"

; --- Firewall -----------------------------------------------------------------------------
; A rule per program and port, named so that the uninstaller finds it again; an older rule
; of the same name goes first, so that installing twice leaves one. netsh missing or
; failing (Wine has no firewall) leaves a line in the log and the installation goes on.
!macro WWW_FirewallRuleAdd name program protocol port
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${name}"'
  Pop $0
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${name}" \
dir=in action=allow program="$INSTDIR\${program}" protocol=${protocol} localport=${port} \
profile=any enable=yes description="Angelegt von www-server; die Deinstallation entfernt sie."'
  Pop $0
  ${If} $0 == 0
    DetailPrint "Firewall-Regel „${name}“ angelegt."
  ${Else}
    DetailPrint "Firewall-Regel „${name}“ nicht angelegt (netsh: $0)."
  ${EndIf}
!macroend

!macro WWW_FirewallRuleRemove name
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${name}"'
  Pop $0
  ${If} $0 == 0
    DetailPrint "Firewall-Regel „${name}“ entfernt."
  ${EndIf}
!macroend

; --- The configuration directory ----------------------------------------------------------
; $0 without blanks around it.
!macro WWW_Trim
  ${Do}
    StrCpy $1 $0 1
    ${IfThen} $1 != " " ${|} ${ExitDo} ${|}
    StrCpy $0 $0 "" 1
  ${Loop}
  ${Do}
    StrCpy $1 $0 1 -1
    ${IfThen} $1 != " " ${|} ${ExitDo} ${|}
    StrCpy $0 $0 -1
  ${Loop}
!macroend

; Whether the directory $0 can stand in Tavrix.INI: the programs read the file in the
; system's ANSI code page (Windows-1252 on a German Windows), so every character must
; come back from it unchanged; and a double quotation mark is in no path. $1: empty when
; it can, else why not.
Function CheckConfigDir
  StrCpy $1 ""
  Push $2
  Push $3
  ${If} $0 != ""
    ; The same conversion as for Tavrix.INI itself, there and back.
    FileOpen $2 "$PLUGINSDIR\probe.ini" w
    FileWrite $2 "$0"
    FileClose $2
    FileOpen $2 "$PLUGINSDIR\probe.ini" r
    FileRead $2 $3
    FileClose $2
    ${If} $3 S!= $0
      StrCpy $1 "Der Pfad enthält Zeichen, die dieses Windows in Tavrix.INI nicht schreiben kann."
    ${EndIf}
    Push $0
    Push '"'
    Call StrContains
    Pop $2
    ${If} $2 == 1
      StrCpy $1 "Ein Pfad enthält keine Anführungszeichen."
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
FunctionEnd

; Pushes 1 when the text below the top of the stack holds the text on top, else 0.
Function StrContains
  Exch $R0 ; what
  Exch
  Exch $R1 ; in
  Push $R2
  Push $R3
  Push $R4
  StrLen $R2 $R0
  StrCpy $R3 0
  ${Do}
    StrCpy $R4 $R1 $R2 $R3
    ${If} $R4 == ""
      StrCpy $R0 0
      ${ExitDo}
    ${EndIf}
    ${If} $R4 == $R0
      StrCpy $R0 1
      ${ExitDo}
    ${EndIf}
    IntOp $R3 $R3 + 1
  ${Loop}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

Function ConfigPage
  !insertmacro MUI_HEADER_TEXT "Konfigurationsverzeichnis der Klasse" \
"Wo die Einstellungen und die Seiten der Klasse liegen"
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 40u "Im Konfigurationsverzeichnis liegen die Einstellungen der \
Klasse (www.ini) und die Seiten aller Rechner; meist ist es eine Freigabe im Netz, die \
alle Rechner des Raums erreichen, zum Beispiel \\server\freigabe\www."
  Pop $0
  ${NSD_CreateText} 0 46u -62u 13u $ConfigDir
  Pop $ConfigField
  ${NSD_SetFocus} $ConfigField
  ${NSD_CreateBrowseButton} -58u 45u 58u 15u "&Durchsuchen..."
  Pop $0
  ${NSD_OnClick} $0 ConfigBrowse
  ${NSD_CreateLabel} 0 70u 100% 60u "Der Pfad kommt in die Datei Tavrix.INI neben den \
Programmen; im Verzeichnis selbst ändert die Installation nichts. Ein Netzlaufwerk \
(Z:\...) gilt nur für den Benutzer, der es verbunden hat: besser den Namen der Freigabe \
eintragen. Leer lassen, wenn jeder Benutzer seine eigenen Einstellungen in seinem \
Profil haben soll."
  Pop $0
  nsDialogs::Show
FunctionEnd

Function ConfigBrowse
  ${NSD_GetText} $ConfigField $0
  nsDialogs::SelectFolderDialog "Das Konfigurationsverzeichnis der Klasse wählen:" $0
  Pop $0
  ${If} $0 != error
    ${NSD_SetText} $ConfigField $0
  ${EndIf}
FunctionEnd

Function ConfigPageLeave
  ${NSD_GetText} $ConfigField $0
  !insertmacro WWW_Trim
  Call CheckConfigDir
  ${If} $1 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$1"
    Abort
  ${EndIf}
  ; Missing or out of reach: the administrator decides. A share that this machine reaches
  ; only later (or only with the pupils' accounts) is taken as it is.
  ${If} $0 != ""
  ${AndIfNot} ${FileExists} "$0\*.*"
    MessageBox MB_YESNOCANCEL|MB_ICONQUESTION|MB_DEFBUTTON2 "Das Verzeichnis$\r$\n$\r$\n$0$\r$\n$\r$\n\
gibt es nicht, oder es ist von hier aus nicht erreichbar. Soll es jetzt angelegt \
werden?$\r$\n$\r$\n„Nein“ trägt den Pfad trotzdem ein, etwa für eine Freigabe, die \
erst später erreichbar ist." IDYES create IDNO keep
    Abort
    create:
      ClearErrors
      CreateDirectory "$0"
      ${If} ${Errors}
      ${OrIfNot} ${FileExists} "$0\*.*"
        MessageBox MB_OK|MB_ICONEXCLAMATION "Das Verzeichnis$\r$\n$\r$\n$0$\r$\n$\r$\nlässt \
sich nicht anlegen."
        Abort
      ${EndIf}
    keep:
  ${EndIf}
  StrCpy $ConfigDir $0
  StrCpy $ConfigChosen 1
FunctionEnd

; Writes Tavrix.INI beside the programs when a directory was chosen: "[Config]", "Pfad=" and
; the directory, CR LF, in the system's ANSI code page. An empty choice takes back the
; Tavrix.INI that this installer wrote before, so that each user's own directory counts.
Function WriteSuiteSettings
  ${If} $ConfigChosen != 1
    DetailPrint "Tavrix.INI bleibt, wie sie ist."
    Return
  ${EndIf}
  ${If} $ConfigDir == ""
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "TavrixIni"
    ${If} $0 == 1
      Delete "$INSTDIR\Tavrix.INI"
      DeleteRegValue HKLM "${UNINSTALL_KEY}" "TavrixIni"
    ${EndIf}
    DetailPrint "Kein Konfigurationsverzeichnis: jeder Benutzer hat sein eigenes."
    Return
  ${EndIf}
  ClearErrors
  FileOpen $0 "$INSTDIR\Tavrix.INI" w
  FileWrite $0 "[Config]$\r$\nPfad=$ConfigDir$\r$\n"
  FileClose $0
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\Tavrix.INI lässt sich nicht schreiben." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "TavrixIni" 1
  DetailPrint "Tavrix.INI: Pfad=$ConfigDir"
FunctionEnd

; --- Install ------------------------------------------------------------------------------
Function .onInit
  SetShellVarContext all
  SetRegView 64
  InitPluginsDir
  ; The directory of an earlier installation, for its page.
  ${If} ${FileExists} "$INSTDIR\Tavrix.INI"
    ReadINIStr $ConfigDir "$INSTDIR\Tavrix.INI" "Config" "Pfad"
  ${EndIf}
  StrCpy $ConfigChosen 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/KONFIG=" $0
  ${IfNot} ${Errors}
    !insertmacro WWW_Trim
    Call CheckConfigDir
    ${If} $1 != ""
      MessageBox MB_OK|MB_ICONSTOP "/KONFIG=$0: $1" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $ConfigDir $0
    StrCpy $ConfigChosen 1
  ${EndIf}
FunctionEnd

Section "www-server"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  Call WriteSuiteSettings
  !insertmacro WWW_ADD_SHORTCUTS
  !insertmacro WWW_ADD_FIREWALL_RULES

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "www-server (${WWW_WINDOWED_PROGRAMS})"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "www-server developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://github.com/www-server/www-server"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; --- Uninstall ----------------------------------------------------------------------------
Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ReadINIStr $1 "$INSTDIR\Tavrix.INI" "Config" "Pfad"
  !insertmacro WWW_REMOVE_FIREWALL_RULES
  !insertmacro WWW_REMOVE_SHORTCUTS
  !insertmacro WWW_REMOVE_FILES
  ; Tavrix.INI only when this installer wrote it; the configuration directory it names is
  ; never touched.
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "TavrixIni"
  ${If} $0 == 1
    Delete "$INSTDIR\Tavrix.INI"
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "$INSTDIR bleibt: darin liegen Dateien, die nicht von der Installation stammen."
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} $1 != ""
    DetailPrint "Das Konfigurationsverzeichnis $1 bleibt, wie es ist."
  ${EndIf}
SectionEnd

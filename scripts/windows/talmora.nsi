; The Windows installer: Talmora-Setup-<version>-x64.exe, made by scripts/windows/package.sh.
;
; It installs for the current user only, without administrator rights, into
; %LOCALAPPDATA%\Programs\Talmora, with a Start-menu entry and an entry under the installed apps
; (the per-user Uninstall key). The club's data lives elsewhere (%APPDATA%\de.talmora.app): the
; uninstaller leaves it alone and says so.
;
; Defined by package.sh: VERSION, SOURCE_DIR (the folder with the built programs), ICON, OUTFILE.

; A 64-bit installer: the program is 64-bit, and Wine runs it without 32-bit support.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "Talmora"
!define PUBLISHER "Talmora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Talmora"
!define DATA_FOLDER "$APPDATA\de.talmora.app"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Talmora"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "FileDescription" "${PRODUCT} – Installation"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_FINISHPAGE_RUN "$INSTDIR\talmora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Talmora jetzt starten"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Talmora wird von diesem Computer entfernt. Ihre Vereinsdaten im Ordner $APPDATA\de.talmora.app bleiben erhalten."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

Function .onInit
  SetShellVarContext current
FunctionEnd

Section "Talmora" SecMain
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE_DIR}\talmora.exe"
  File "${SOURCE_DIR}\talmora-sheet-reader.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Talmora.lnk" "$INSTDIR\talmora.exe" "" "$INSTDIR\talmora.exe" 0 \
    SW_SHOWNORMAL "" "Talmora – Vereinsverwaltung"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\talmora.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Only what the installer put there is removed; the folder goes only when it is then empty, so
; nothing the user may have placed beside the program is lost, and the data folder is never
; touched.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Talmora.lnk"
  Delete "$INSTDIR\talmora.exe"
  Delete "$INSTDIR\talmora-sheet-reader.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DetailPrint "Ihre Vereinsdaten bleiben erhalten: $APPDATA\de.talmora.app"
SectionEnd

Function un.onUninstSuccess
  MessageBox MB_ICONINFORMATION "Talmora wurde entfernt.$\r$\n$\r$\nIhre Vereinsdaten bleiben erhalten im Ordner$\r$\n$APPDATA\de.talmora.app$\r$\n$\r$\nWenn Sie Talmora wieder installieren, finden Sie dort alles wieder. Zum endgültigen Löschen entfernen Sie diesen Ordner selbst (vorher eine Sicherung anlegen)." /SD IDOK
FunctionEnd

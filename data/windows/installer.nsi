; Moonbarr's installer for 64-bit Windows, made by package.cmake with makensis:
;   makensis -DVERSION=... -DFOLDER=<the installed folder> -DLISTS=<its file lists>
;            -DICON=<moonbarr.ico> -DOUTFILE=<the installer> installer.nsi
; It installs the folder into Program Files for every user, with a Start-menu shortcut and
; an uninstaller that Windows' list of programs knows; /S installs and uninstalls silently.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Moonbarr"

Name "Moonbarr"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Moonbarr"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Moonbarr ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Moonbarr"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Moonbarr ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "See LICENSE.txt"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\moonbarr.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${FOLDER}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Moonbarr"
!include "${LISTS}/install_files.nsh"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Moonbarr.lnk" "$INSTDIR\moonbarr.exe" "" "$INSTDIR\moonbarr.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Moonbarr"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Moonbarr"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\moonbarr.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there, and the folder once it is empty; the player's
; settings and screenshots stay theirs.
Section "Uninstall"
!include "${LISTS}/uninstall_files.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Moonbarr.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

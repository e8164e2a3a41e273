; The per-user installer of Kestrune (makensis from Debian's nsis; built by
; scripts/package). No administrator rights: everything goes below the
; user's profile and HKCU.
;   makensis -DVERSION=0.3.0 -DEXE=path\kestrune.exe -DICON=app.ico
;            -DOUTFILE=dist\kestrune-0.3.0-setup.exe [-DTESSDATA=path\tessdata] kestrune.nsi

Unicode true
; Debian's 64-bit-only Wine cannot start the default x86 stub.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Kestrune"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrune"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; config.yaml and screenshots\ live here, the working directory the program
; is started in.
!define DATA_DIR "$LOCALAPPDATA\Kestrune"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kestrune"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "Copyright (C) 2026 Kestrune"
VIAddVersionKey /LANG=1031 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Kestrune jetzt starten"
!define MUI_FINISHPAGE_RUN_FUNCTION startProgram

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; A running Kestrune holds its exe: its tray window is asked to quit, as
; the system asks at log-off, and given up to ten seconds.
!macro QUIT_RUNNING un
Function ${un}quitRunning
  StrCpy $1 0
  loop:
    FindWindow $0 "KestruneTrayWindow"
    StrCmp $0 0 done
    IntCmp $1 0 0 +2 +2
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    IntOp $1 $1 + 1
    IntCmp $1 50 done
    Sleep 200
    Goto loop
  done:
FunctionEnd
!macroend
!insertmacro QUIT_RUNNING ""
!insertmacro QUIT_RUNNING "un."

Function startProgram
  ; The working directory of the process: the data folder.
  SetOutPath "${DATA_DIR}"
  Exec '"$INSTDIR\kestrune.exe"'
FunctionEnd

Section "Kestrune" secProgram
  SectionIn RO
  Call quitRunning
  SetOutPath "$INSTDIR"
  File "/oname=kestrune.exe" "${EXE}"
!ifdef TESSDATA
  ; The text recognition's language data, beside the program.
  File /r "${TESSDATA}"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${DATA_DIR}"
  ; A shortcut takes the output path as its working directory.
  SetOutPath "${DATA_DIR}"
  CreateShortcut "$SMPROGRAMS\Kestrune.lnk" "$INSTDIR\kestrune.exe" "" "$INSTDIR\kestrune.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kestrune.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Mit Windows starten" secAutostart
  WriteRegStr HKCU "${RUN_KEY}" "Kestrune" '"$INSTDIR\kestrune.exe"'
SectionEnd

Section "un.Kestrune" unProgram
  SectionIn RO
  Call un.quitRunning
  ; Its exe is free once the process has ended.
  StrCpy $1 0
  deleteExe:
    ClearErrors
    Delete "$INSTDIR\kestrune.exe"
    IfErrors 0 exeDeleted
    IntOp $1 $1 + 1
    IntCmp $1 50 exeDeleted
    Sleep 200
    Goto deleteExe
  exeDeleted:
  Delete "$INSTDIR\uninstall.exe"
  RMDir /r "$INSTDIR\tessdata"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Kestrune.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Kestrune"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Off unless ticked, so that a silent uninstall keeps the recordings.
Section /o "un.Aufnahmen loeschen" unData
  RMDir /r "${DATA_DIR}"
SectionEnd

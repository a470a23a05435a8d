; The Windows installer: per user, no administrator rights, pages in Japanese.
; makensis -INPUTCHARSET UTF8 with these defined (windows/release/CMakeLists.txt):
;   VERSION_TEXT  the version as people read it, 0.01.0001
;   VERSION_QUAD  the same as four numbers, 0.1.0.1
;   WINDOW_EXE, COMMAND_LINE_EXE, LICENSE, ICON  the files it carries
;   OUTFILE       the installer to write
Unicode true
; A 64-bit installer for 64-bit programs: Windows 10 and 11 on x64 run it as
; they are, and so does a Wine without 32-bit support.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; The files' times are the build's, which would make every build differ.
SetDateSave off

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WordFunc.nsh

!define PRODUCT "株価予想ソフトヨツバネ"
!define PUBLISHER "ヨツバネ developers"
!define WINDOW "ヨツバネ0_1.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Yotsubane"
; Without its program's name here, the web browser control shows every page
; in its IE7 compatibility mode; 11001 asks for its current standards mode.
!define BROWSER_EMULATION_KEY "Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Yotsubane"
; An upgrade goes where the installed version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} セットアップ"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "Comments" "株価予想ソフト　ヨツバネ"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER} (MIT License)"
VIAddVersionKey /LANG=1041 "OriginalFilename" "yotsubane-${VERSION_TEXT}-setup.exe"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${WINDOW}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Function .onInit
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ; 0 the same, 1 the installed one is newer, 2 this one is newer
        ${VersionCompare} $0 "${VERSION_TEXT}" $1
        ${If} $1 == 1
            MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} の新しい版 $0 がインストールされています。$\r$\n古い版 ${VERSION_TEXT} はインストールできません。" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File "/oname=${WINDOW}" "${WINDOW_EXE}"
    File "/oname=yotsubane-forecast.exe" "${COMMAND_LINE_EXE}"
    File "/oname=LICENSE.txt" "${LICENSE}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    SetShellVarContext current
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${WINDOW}" "" "$INSTDIR\${WINDOW}" 0

    WriteRegDWORD HKCU "${BROWSER_EMULATION_KEY}" "${WINDOW}" 11001

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${WINDOW},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer wrote: a folder the user put files in is kept.
Section "Uninstall"
    Delete "$INSTDIR\${WINDOW}"
    Delete "$INSTDIR\yotsubane-forecast.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"

    SetShellVarContext current
    Delete "${SHORTCUT}"

    DeleteRegValue HKCU "${BROWSER_EMULATION_KEY}" "${WINDOW}"
    DeleteRegKey /ifempty HKCU "${BROWSER_EMULATION_KEY}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
SectionEnd

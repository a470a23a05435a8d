; The Windows installer: per user, no administrator rights, pages in Japanese.
; makensis -INPUTCHARSET UTF8 with these defined (windows/release/CMakeLists.txt):
;   VERSION_TEXT  the version as people read it, MAJOR.MM.TTTT
;   VERSION_QUAD  the same as four numbers
;   WINDOW_EXE, COMMAND_LINE_EXE, LICENSE, ICON  the files it carries
;   USER_PATH_EXE the helper that edits the user's PATH, run from the
;                 plug-ins folder and never installed
;   LICENSE_PAGE  the licence with each paragraph on one line, for its page
;   HOME_PAGE     the publisher's home page, for Apps & features
;   OUTFILE       the installer to write
; The install folder goes on the user's PATH (HKCU\Environment\Path) unless
; the user unticks it on the components page; /S adds it. The uninstall
; takes out only the entry the setup added, and the value where the setup
; made it.
; Exit status with /S: 0 installed (or repaired), 2 a newer version is
; installed, 3 the program is running; nothing is changed but with 0. The
; uninstall commands it registers wait for the uninstall and give its
; status: 0 all removed, 3 the program is running (nothing removed).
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
; Offered in "open with" for price files (.csv), for this user, without
; becoming the program that opens them by default.
!define PRICE_FILE_CLASS "Yotsubane.PriceFile"
!define CLASSES "Software\Classes"
; The uninstaller as the registered commands run it: a copy in the temporary
; folder, run in place (_?=), so that the uninstaller in the install folder
; can go with it, and waited for, so that the caller gets its status; cmd
; removes the copy after it. (Started plainly, the uninstaller copies
; itself away, starts the copy and returns 0 at once: a failed silent
; uninstall looked done, and the copy stayed in the temporary folder.)
!define UNINSTALL_COPY "%TEMP%\yotsubane-uninstall.exe"
; The PATH is edited by a helper of ours: NSIS strings hold 1,024
; characters, and a longer PATH read into one and written back loses the
; rest, a known way for installers to wipe a user's PATH.
!define USER_PATH "$PLUGINSDIR\user_path.exe"
!macro UNINSTALL_COMMAND OUT FLAGS
    StrCpy ${OUT} '"$SYSDIR\cmd.exe" /d /v:on /c "copy /y "$INSTDIR\${UNINSTALLER}" "${UNINSTALL_COPY}" >nul && "${UNINSTALL_COPY}" ${FLAGS}_?=$INSTDIR& set status=!errorlevel!& del "${UNINSTALL_COPY}"& exit !status!"'
!macroend

Name "${PRODUCT}"
; Every page's branding line names the product, not the installer's maker.
BrandingText "${PRODUCT} ${VERSION_TEXT}"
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
!insertmacro MUI_PAGE_LICENSE "${LICENSE_PAGE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

; Neither program may run while its files are replaced or removed: a file
; in use stopped the copy at a raw write error. The window is found by its
; class, and a program that runs cannot be opened for writing.
!macro CHECK_NOT_RUNNING PREFIX
Function ${PREFIX}CheckNotRunning
    again:
        FindWindow $0 "Yotsubane.Form1"
        StrCpy $1 $0
        ${If} $1 == 0
            ${ForEach} $2 0 1 + 1
                ${If} $2 == 0
                    StrCpy $3 "$INSTDIR\${WINDOW}"
                ${Else}
                    StrCpy $3 "$INSTDIR\yotsubane-forecast.exe"
                ${EndIf}
                ${If} ${FileExists} $3
                    ClearErrors
                    FileOpen $4 $3 a
                    ${If} ${Errors}
                        StrCpy $1 1
                    ${Else}
                        FileClose $4
                    ${EndIf}
                ${EndIf}
            ${Next}
        ${EndIf}
        ${If} $1 != 0
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} が起動しています。$\r$\nヨツバネを終了してから「再試行」を押してください。" /SD IDCANCEL IDRETRY again
            SetErrorLevel 3
            Quit
        ${EndIf}
FunctionEnd
!macroend
!insertmacro CHECK_NOT_RUNNING ""
!insertmacro CHECK_NOT_RUNNING "un."

Function .onInit
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ; 0 the same, 1 the installed one is newer, 2 this one is newer
        ${VersionCompare} $0 "${VERSION_TEXT}" $1
        ${If} $1 == 1
            MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} の新しい版 $0 がインストールされています。$\r$\n古い版 ${VERSION_TEXT} はインストールできません。" /SD IDOK
            SetErrorLevel 2
            Quit
        ${ElseIf} $1 == 0
            MessageBox MB_OKCANCEL|MB_ICONINFORMATION "${PRODUCT} ${VERSION_TEXT} はインストール済みです。$\r$\n同じ版をもう一度インストールして修復します。" /SD IDOK IDOK repair
            Quit
            repair:
        ${EndIf}
    ${EndIf}
    Call CheckNotRunning
FunctionEnd

Function un.onInit
    Call un.CheckNotRunning
FunctionEnd

Section "-プログラム"
    ; The highest folder this install makes (the install folder, or a parent
    ; of a chosen one), which the uninstall removes again once it is empty.
    StrCpy $0 "$INSTDIR"
    StrCpy $1 ""
    ${Do}
        ${If} $0 == ""
        ${OrIf} ${FileExists} "$0\*.*"
            ${ExitDo}
        ${EndIf}
        StrCpy $1 $0
        ${GetParent} $0 $0
    ${Loop}
    ${If} $1 != ""
        WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeFolder" $1
    ${EndIf}

    SetOutPath "$INSTDIR"
    File "/oname=${WINDOW}" "${WINDOW_EXE}"
    File "/oname=yotsubane-forecast.exe" "${COMMAND_LINE_EXE}"
    File "/oname=LICENSE.txt" "${LICENSE}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    SetShellVarContext current
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${WINDOW}" "" "$INSTDIR\${WINDOW}" 0

    WriteRegDWORD HKCU "${BROWSER_EMULATION_KEY}" "${WINDOW}" 11001
    WriteRegStr HKCU "${CLASSES}\${PRICE_FILE_CLASS}" "" "株価ファイル"
    WriteRegStr HKCU "${CLASSES}\${PRICE_FILE_CLASS}" "FriendlyTypeName" "株価ファイル"
    WriteRegStr HKCU "${CLASSES}\${PRICE_FILE_CLASS}\DefaultIcon" "" "$INSTDIR\${WINDOW},0"
    WriteRegStr HKCU "${CLASSES}\${PRICE_FILE_CLASS}\shell\open\command" "" '"$INSTDIR\${WINDOW}" "%1"'
    WriteRegStr HKCU "${CLASSES}\.csv\OpenWithProgids" "${PRICE_FILE_CLASS}" ""

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${WINDOW},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOME_PAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HOME_PAGE}"
    ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
    !insertmacro UNINSTALL_COMMAND $0 ""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" $0
    !insertmacro UNINSTALL_COMMAND $0 "/S "
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Ticked unless the user unticks it. Added once: installing again finds it
; there. Whether the setup added the entry, and made the value, is kept for
; the uninstall, which removes nothing else.
Section "コマンドライン（yotsubane-forecast）を PATH に追加" PathSection
    InitPluginsDir
    File "/oname=${USER_PATH}" "${USER_PATH_EXE}"
    ExecWait '"${USER_PATH}" add "$INSTDIR"' $0
    ${If} $0 == 0
    ${OrIf} $0 == 2
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PathEntryAdded" 1
    ${EndIf}
    ${If} $0 == 2
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PathValueMade" 1
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${PathSection} "新しいコマンドプロンプトで yotsubane-forecast と打つだけで使えるように、インストール先のフォルダーをこのユーザーの PATH に加えます。アンインストールで元に戻します。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Only what the installer wrote: a folder the user put files in is kept.
Section "Uninstall"
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "PathEntryAdded"
    ${If} $0 == 1
        InitPluginsDir
        File "/oname=${USER_PATH}" "${USER_PATH_EXE}"
        ReadRegDWORD $1 HKCU "${UNINSTALL_KEY}" "PathValueMade"
        ${If} $1 == 1
            ExecWait '"${USER_PATH}" remove "$INSTDIR" --value-if-empty'
        ${Else}
            ExecWait '"${USER_PATH}" remove "$INSTDIR"'
        ${EndIf}
    ${EndIf}

    Delete "$INSTDIR\${WINDOW}"
    Delete "$INSTDIR\yotsubane-forecast.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    ; And the empty folders above it that the install made.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "MadeFolder"
    StrCpy $1 "$INSTDIR"
    ${If} $0 != ""
    ${AndIf} $0 != "$INSTDIR"
        ${Do}
            ${GetParent} $1 $1
            ${If} $1 == ""
                ${ExitDo}
            ${EndIf}
            RMDir $1
        ${LoopUntil} $1 == $0
    ${EndIf}

    SetShellVarContext current
    Delete "${SHORTCUT}"

    DeleteRegValue HKCU "${BROWSER_EMULATION_KEY}" "${WINDOW}"
    DeleteRegValue HKCU "${CLASSES}\.csv\OpenWithProgids" "${PRICE_FILE_CLASS}"
    DeleteRegKey /ifempty HKCU "${CLASSES}\.csv\OpenWithProgids"
    DeleteRegKey /ifempty HKCU "${CLASSES}\.csv"
    DeleteRegKey HKCU "${CLASSES}\${PRICE_FILE_CLASS}"
    DeleteRegKey /ifempty HKCU "${CLASSES}"
    DeleteRegKey /ifempty HKCU "${BROWSER_EMULATION_KEY}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; What the window remembered: what was last opened, where its windows stood.
    DeleteRegKey HKCU "Software\Yotsubane"
    DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
SectionEnd

#!/usr/bin/env bash
# The installer under Wine, in a Wine prefix of its own: a silent install
# puts exactly the built files, the Start-menu shortcut, the Apps & features
# entry and the browser control's mode in place; the installed programs run;
# with the program running, the setup and the uninstaller refuse with exit
# status 3 and change nothing; the same version installs again (a repair);
# a later version installs over it, and the older one then refuses; the
# registered quiet uninstall, run as Apps & features and scripts run it,
# exits 3 and changes nothing while the program runs, and once it is closed
# exits 0 and leaves the files (the temporary folder's too) and the
# registry as they were before. The install folder goes on the user's PATH
# once, a PATH of 3,000 characters with an unexpanded entry kept whole and
# its type kept, and the uninstall takes out only that entry; where there
# was no PATH, the uninstall removes the one the setup made.
# Needs an X display (the window test).
#
# usage: setup_test.sh SETUP UPGRADE_SETUP WINDOW_EXE COMMAND_LINE_EXE LICENSE FORM1_WINDOW_TEST HOME_PAGE VERSION_TEXT
set -uo pipefail
setup=$1 upgrade=$2 window_exe=$3 command_line_exe=$4 license=$5 window_test=$6 home_page=$7 version=$8

export WINEPREFIX=$(mktemp -d) WINEDEBUG=-all LC_ALL=C.UTF-8
# No Mono or Gecko offers, and no desktop files written into the host's home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
work=$(mktemp -d)
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
wine() { /usr/lib/wine/wine64 "$@"; }

user_folder=$WINEPREFIX/drive_c/users/$(id -un)
install_folder=$user_folder/AppData/Local/Programs/Yotsubane
shortcut="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/株価予想ソフトヨツバネ.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
browser_key='HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION'

# A key as reg export writes it (UTF-16, which keeps the Japanese), in UTF-8.
exported() {
    rm -f "$work/export.reg"
    wine reg export "$1" 'Z:'"${work//\//\\}"'\export.reg' /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r'
}

# What an install may change: the files below drive_c and HKCU, less Wine's
# own bookkeeping (Windows' folder, the cookie index and proxy setting its
# internet library writes on first use, and the system parameters its
# console keeps).
snapshot() {
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path '*/INetCookies' -prune -o -print | sort) \
        >"$work/$1.files"
    # HKCU is always there: an empty export is Wine's reg failing now and
    # then (once in a run of the whole suite), not an empty registry.
    local attempt
    for attempt in 1 2 3; do
        exported HKCU | grep -v '^"ProxyEnable"=' |
            awk '/^\[/ { wine = index($0, "[HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters") == 1 } !wine' \
                >"$work/$1.reg"
        [[ -s $work/$1.reg ]] && return 0
        sleep 1
    done
    fail "HKCU could not be exported"
}

# A registered uninstall command run as Apps & features runs it: the command
# line as it stands, through a batch file, so that no quoting changes it.
run_registered() {
    local command
    command=$(exported "$uninstall_key\Yotsubane" | sed -n "s/^\"$1\"=\"\(.*\)\"\$/\1/p" | sed 's/\\\(.\)/\1/g')
    printf '@%s\r\n' "$command" >"$work/uninstall.bat"
    wine cmd /c 'Z:'"${work//\//\\}"'\uninstall.bat'
}

# The user's PATH as reg query shows it: its type, then its text.
user_path() {
    wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *Path  *\(REG_[A-Z_]*\)  *\(.*\)$/\1 \2/p'
}
windows_folder='C:\users\'$(id -un)'\AppData\Local\Programs\Yotsubane'

wine wineboot -i >/dev/null 2>&1
wineserver -w
# A PATH longer than the setup's own strings, with an unexpanded entry.
long_path='%USERPROFILE%\bin;;C:\Tools'
while ((${#long_path} < 3000)); do long_path+=";C:\\Long\\Folder\\${#long_path}"; done
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null
wineserver -w
[[ $(user_path) == "REG_EXPAND_SZ $long_path" ]] || fail "the test's PATH of 3,000 characters was not set"
snapshot before

# --- a silent install -------------------------------------------------------
wine "$setup" /S
status=$?
wineserver -w
((status == 0)) || fail "setup.exe /S exited with $status"

expected_files=$'LICENSE.txt\nuninstall.exe\nyotsubane-forecast.exe\nヨツバネ0_1.exe'
installed_files=$(ls "$install_folder" 2>/dev/null | LC_ALL=C sort)
[[ $installed_files == "$(LC_ALL=C sort <<<"$expected_files")" ]] ||
    fail "the install folder holds: $(echo $installed_files)"
cmp -s "$window_exe" "$install_folder/ヨツバネ0_1.exe" || fail "the installed window is not the built one"
cmp -s "$command_line_exe" "$install_folder/yotsubane-forecast.exe" || fail "the installed command line is not the built one"
cmp -s "$license" "$install_folder/LICENSE.txt" || fail "the installed licence is not the project's"
[[ -f $shortcut ]] || fail "no Start-menu shortcut 株価予想ソフトヨツバネ.lnk"
[[ $(user_path) == "REG_EXPAND_SZ $long_path;$windows_folder" ]] ||
    fail "the PATH after the install is not the user's, whole, then the install folder: $(user_path | tail -c 200)"
[[ ! -e $install_folder/user_path.exe ]] || fail "the PATH helper was installed"

entry=$(exported "$uninstall_key\\Yotsubane")
folder='C:\\users\\'$(id -un)'\\AppData\\Local\\Programs\\Yotsubane'
for field in \
    '"DisplayName"="株価予想ソフトヨツバネ"' \
    "\"DisplayVersion\"=\"$version\"" \
    '"Publisher"="ヨツバネ developers"' \
    "\"DisplayIcon\"=\"$folder\\\\ヨツバネ0_1.exe,0\"" \
    "\"InstallLocation\"=\"$folder\"" \
    '"NoModify"=dword:00000001' \
    '"NoRepair"=dword:00000001' \
    "\"URLInfoAbout\"=\"$home_page\"" \
    "\"HelpLink\"=\"$home_page\""; do
    grep -qxF -- "$field" <<<"$entry" || fail "the Apps & features entry lacks $field"
done
grep -qx '"InstallDate"="20[0-9][0-9][01][0-9][0-3][0-9]"' <<<"$entry" || fail "the Apps & features entry has no InstallDate"
size=$(grep -o '^"EstimatedSize"=dword:[0-9a-f]*' <<<"$entry" | cut -d: -f2)
files_kib=$(du -sk --apparent-size "$install_folder" | cut -f1)
[[ -n $size ]] && (($((16#$size)) > files_kib / 2 && $((16#$size)) <= files_kib + 4)) ||
    fail "EstimatedSize ${size:-missing} for ${files_kib} KiB of files"
grep -qxF '"ヨツバネ0_1.exe"=dword:00002af9' <<<"$(exported "$browser_key")" ||
    fail "FEATURE_BROWSER_EMULATION does not ask for mode 11001"
# In "open with" for .csv, opening the file with the installed window, but
# not the default: .csv's own default is left as it was.
classes='HKCU\Software\Classes'
grep -qxF '"Yotsubane.PriceFile"=""' <<<"$(exported "$classes\.csv\OpenWithProgids")" ||
    fail ".csv does not offer Yotsubane.PriceFile to open with"
! grep -q '^@=' <<<"$(exported "$classes\.csv")" || fail "the installer made itself .csv's default"
command=$(exported "$classes\Yotsubane.PriceFile\shell\open\command" | sed -n 's/^@="\(.*\)"$/\1/p')
[[ $command == "\\\"$folder\\\\ヨツバネ0_1.exe\\\" \\\"%1\\\"" ]] || fail "opening a price file runs: $command"

verdict=$(wine "$install_folder/yotsubane-forecast.exe" 120 3000 110 2000 100 1000 | tail -1 | tr -d '\r')
[[ $verdict == "明日は下げる確率が高いでしょう" ]] || fail "the installed yotsubane-forecast said: $verdict"
YOTSUBANE_PROGRAM="$install_folder/ヨツバネ0_1.exe" wine "$window_test" --gtest_filter='Program.*' >"$work/window.log" 2>&1 ||
    { cat "$work/window.log"; fail "the installed window did not open and end with status 0 on WM_CLOSE"; }
wineserver -w

# --- the program running -----------------------------------------------------
# The setup used to stop at a raw write error on a file in use; it now asks
# to close the program, and with /S ends with status 3, changing nothing.
# The uninstaller runs in place (_?=) so that its own status comes back.
wine "$install_folder/ヨツバネ0_1.exe" >/dev/null 2>&1 &
sleep 4
snapshot running
wine "$setup" /S
status=$?
((status == 3)) || fail "setup.exe /S with the program running exited with $status, not 3"
run_registered QuietUninstallString
status=$?
((status == 3)) || fail "the registered quiet uninstall with the program running exited with $status, not 3"
snapshot refused
diff "$work/running.files" "$work/refused.files" >/dev/null && diff "$work/running.reg" "$work/refused.reg" >/dev/null ||
    fail "a refused setup or uninstall changed the files or the registry"
# The Windows process itself, not the shell that started it.
pkill -f "Programs/Yotsubane/ヨツバネ0_1.exe"
wineserver -w

# What the window remembers, as it writes it once the user has opened a file:
# kept by a repair and an upgrade, removed by the uninstall.
remembered='HKCU\Software\Yotsubane'
wine reg add "$remembered" /v Opened /t REG_MULTI_SZ /d 'C:\株価\トヨタ.csv' /f >/dev/null
wine reg add "$remembered" /v MainWindow /t REG_SZ /d '137,91,640,420' /f >/dev/null

# --- the same version again: a repair ----------------------------------------
wine "$setup" /S
status=$?
wineserver -w
((status == 0)) || fail "the same version's setup exited with $status"
cmp -s "$window_exe" "$install_folder/ヨツバネ0_1.exe" || fail "the repair did not leave the built window"
[[ $(user_path) == "REG_EXPAND_SZ $long_path;$windows_folder" ]] || fail "installing again changed the PATH"

# --- a later version over it, then the older one again ----------------------
wine "$upgrade" /S
status=$?
wineserver -w
((status == 0)) || fail "the later version's setup exited with $status"
entries=$(exported "$uninstall_key" | grep -c '^"DisplayName"="株価予想ソフトヨツバネ"$')
((entries == 1)) || fail "$entries Apps & features entries after the upgrade"
grep -qxF '"DisplayVersion"="99.99.9999"' <<<"$(exported "$uninstall_key\\Yotsubane")" ||
    fail "the upgrade did not replace the entry in place"

wine "$setup" /S
status=$?
wineserver -w
((status != 0)) || fail "the older setup installed over the newer one"
grep -qxF '"DisplayVersion"="99.99.9999"' <<<"$(exported "$uninstall_key\\Yotsubane")" ||
    fail "the older setup changed the newer one's entry"

grep -qxF '"MainWindow"="137,91,640,420"' <<<"$(exported "$remembered")" ||
    fail "a repair or an upgrade lost what the window remembered"

# --- the quiet uninstall ----------------------------------------------------
run_registered QuietUninstallString
status=$?
((status == 0)) || fail "the registered quiet uninstall exited with $status"
snapshot after
diff "$work/before.files" "$work/after.files" >"$work/files.diff" ||
    { cat "$work/files.diff"; fail "the uninstall left the files changed"; }
diff "$work/before.reg" "$work/after.reg" >"$work/reg.diff" ||
    { cat "$work/reg.diff"; fail "the uninstall left the registry changed"; }

# --- no PATH before: the setup makes it, the uninstall removes it -----------
wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1
wine "$setup" /S
status=$?
wineserver -w
((status == 0)) || fail "setup.exe /S without a PATH exited with $status"
[[ $(user_path) == "REG_EXPAND_SZ $windows_folder" ]] || fail "without a PATH before, the setup made: $(user_path)"
run_registered QuietUninstallString
wineserver -w
[[ -z $(user_path) ]] || fail "the uninstall left the PATH the setup made: $(user_path)"

if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "installed (on the PATH), refused while the program ran, repaired, upgraded, refused the older version and uninstalled cleanly"

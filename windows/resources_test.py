#!/usr/bin/python3
"""Reads the built Windows files back and checks what they carry: the
window's version information, language, icon, cursor and manifest, and the
command line's version information, icon and manifest; that
neither program needs a DLL beside it, and both are built as they ship
(stripped, with Windows' security and terminal-server flags); the
installer's version information; the portable zip's names, flagged UTF-8,
and its files as Debian's unzip extracts them.

usage: resources_test.py VERSION_TEXT WINDOW_EXE COMMAND_LINE_EXE SETUP_EXE PORTABLE_ZIP"""

import os
import stat
import struct
import subprocess
import sys
import tempfile
import zipfile

import pefile

JAPANESE = (0x11, 0x01)  # LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "ole32.dll", "oleaut32.dll",
               "shell32.dll", "advapi32.dll", "msvcrt.dll", "ws2_32.dll", "comdlg32.dll", "uxtheme.dll",
               "oleacc.dll"}


def fail(message):
    sys.exit(f"FAIL: {message}")


def check(condition, message):
    if not condition:
        fail(message)


def resources(pe, kind):
    """(id, language, sublanguage, bytes) of every resource of one type."""
    found = []
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for named in entry.directory.entries:
            for language in named.directory.entries:
                data = language.data.struct
                found.append((named.id, language.data.lang, language.data.sublang,
                              pe.get_data(data.OffsetToData, data.Size)))
    return found


def version_strings(pe):
    check(hasattr(pe, "VS_FIXEDFILEINFO"), "no version information")
    fixed = pe.VS_FIXEDFILEINFO[0]
    major, minor, patch, tweak = QUAD
    wanted = ((major << 16) | minor, (patch << 16) | tweak)
    check((fixed.FileVersionMS, fixed.FileVersionLS) == wanted, f"file version is not {QUAD_TEXT}")
    check((fixed.ProductVersionMS, fixed.ProductVersionLS) == wanted, f"product version is not {QUAD_TEXT}")
    strings = {}
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                check(table.LangID.lower() == b"041104b0", f"string table {table.LangID} is not Japanese, UTF-16")
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        if info.Key == b"VarFileInfo":
            translation = info.Var[0].entry[b"Translation"]
            check(translation == "0x0411 0x04b0", f"translation {translation}")
    return strings


# The version as people read it, which the build passes in, and as four
# numbers: MAJOR.MM.TTTT is MAJOR.MM's number, then 0, then TTTT's.
VERSION = sys.argv[1]
_major, _minor, _tweak = (int(part) for part in VERSION.split("."))
QUAD = (_major, _minor, 0, _tweak)
QUAD_TEXT = ".".join(str(number) for number in QUAD)
WINDOW_VERSION = {
    "FileVersion": VERSION, "ProductVersion": VERSION,
    "FileDescription": "明日の株価を予想します", "ProductName": "株価予想ソフトヨツバネ",
    "Comments": "株価予想ソフト　ヨツバネ", "InternalName": "ヨツバネ0_1",
    "OriginalFilename": "ヨツバネ0_1.exe",
}
COMMAND_LINE_VERSION = {
    "FileVersion": VERSION, "ProductVersion": VERSION,
    "FileDescription": "ヨツバネの株価予想と検証（コマンドライン）", "ProductName": "株価予想ソフトヨツバネ",
    "InternalName": "yotsubane-forecast", "OriginalFilename": "yotsubane-forecast.exe",
}
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def check_version(pe, expected):
    strings = version_strings(pe)
    for key, value in expected.items():
        check(strings.get(key) == value, f"{key} is {strings.get(key)!r}, not {value!r}")


def check_icon(pe):
    groups = resources(pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    check(len(groups) == 1, f"{len(groups)} icon groups")
    data = groups[0][3]
    count = struct.unpack_from("<H", data, 4)[0]
    sizes = {}
    for i in range(count):
        width, height, colours, _, planes, bits = struct.unpack_from("<BBBBHH", data, 6 + 14 * i)
        sizes[width or 256] = bits
    check(set(sizes) == {16, 32, 48, 256}, f"icon sizes {sorted(sizes)}")
    check(sizes[32] == 8, f"the 32-pixel icon has {sizes[32]} bits a pixel, not 8 (256 colours)")


def check_cursor(pe):
    cursors = resources(pe, pefile.RESOURCE_TYPE["RT_CURSOR"])
    check(len(cursors) == 1, f"{len(cursors)} cursors")
    data = cursors[0][3]
    hot_x, hot_y = struct.unpack_from("<HH", data, 0)
    _, width, height, _, bits = struct.unpack_from("<IiiHH", data, 4)
    check((hot_x, hot_y) == (6, 0), f"hot spot {(hot_x, hot_y)}")
    check((width, height // 2, bits) == (32, 32, 1), f"cursor {width}x{height // 2} at {bits} bits")


def check_manifest(pe, wanted):
    manifests = resources(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
    check(len(manifests) == 1 and manifests[0][0] == 1, "no manifest with id 1")
    text = manifests[0][3].decode()
    for part in wanted:
        check(part in text, f"the manifest lacks {part}")


def check_languages(pe):
    for kind in ("RT_VERSION", "RT_GROUP_ICON", "RT_ICON", "RT_CURSOR", "RT_GROUP_CURSOR", "RT_MANIFEST"):
        for ident, language, sublanguage, _ in resources(pe, pefile.RESOURCE_TYPE[kind]):
            check((language, sublanguage) == JAPANESE, f"{kind} {ident} is in language {language}/{sublanguage}")


def check_no_dll_beside(path):
    pe = pefile.PE(path)
    needed = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
    check(needed <= SYSTEM_DLLS, f"{path} needs {sorted(needed - SYSTEM_DLLS)}")


def check_as_shipped(path):
    pe = pefile.PE(path)
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    for name, bit in (("DYNAMIC_BASE", 0x40), ("HIGH_ENTROPY_VA", 0x20), ("NX_COMPAT", 0x100),
                      ("TERMINAL_SERVER_AWARE", 0x8000)):
        check(flags & bit, f"{path} is not {name}")
    sections = [section.Name.rstrip(b"\0").decode() for section in pe.sections]
    check(not [name for name in sections if name.startswith(".debug") or name.startswith("/")],
          f"{path} carries debug sections: {sections}")
    check(pe.FILE_HEADER.NumberOfSymbols == 0, f"{path} carries a symbol table")


def check_setup(path):
    strings = version_strings(pefile.PE(path))
    expected = {
        "FileVersion": VERSION, "ProductVersion": VERSION, "ProductName": "株価予想ソフトヨツバネ",
        "Comments": "株価予想ソフト　ヨツバネ", "OriginalFilename": os.path.basename(path),
    }
    for key, value in expected.items():
        check(strings.get(key) == value, f"setup {key} is {strings.get(key)!r}, not {value!r}")


def check_zip(path):
    folder = os.path.basename(path).removesuffix(".zip")
    with zipfile.ZipFile(path) as archive:
        names = sorted(entry.filename for entry in archive.infolist())
        check(names == sorted(f"{folder}/{name}" for name in ("LICENSE.txt", "yotsubane-forecast.exe",
                                                              "ヨツバネ0_1.exe")), f"the zip holds {names}")
        for entry in archive.infolist():
            check(entry.filename.isascii() or entry.flag_bits & 0x800,
                  f"{entry.filename} is not flagged as UTF-8 in the zip")
            check(entry.create_system == 3 and entry.external_attr >> 16 == 0o100644,
                  f"{entry.filename} is not an ordinary Unix file (rw-r--r--) in the zip")
    # Debian's unzip read the names of entries marked as made on MS-DOS in an
    # MS-DOS code page, and gave each file mode 0600.
    with tempfile.TemporaryDirectory() as folder_out:
        subprocess.run(["unzip", "-q", path, "-d", folder_out], check=True)
        extracted = os.path.join(folder_out, folder)
        files = sorted(os.listdir(extracted))
        check(files == ["LICENSE.txt", "yotsubane-forecast.exe", "ヨツバネ0_1.exe"], f"unzip gave {files}")
        for name in files:
            mode = stat.S_IMODE(os.stat(os.path.join(extracted, name)).st_mode)
            check(mode == 0o644, f"unzip gave {name} mode {mode:o}")


def main():
    window, command_line, setup, portable = sys.argv[2:]
    pe = pefile.PE(window)
    check_version(pe, WINDOW_VERSION)
    check_icon(pe)
    check_cursor(pe)
    check_manifest(pe, ['name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', "PerMonitorV2",
                        "<activeCodePage", ">UTF-8<", ">true</longPathAware>", f'name="Yotsubane.Yotsubane" version="{QUAD_TEXT}"'])
    check_languages(pe)
    # The command line was a bare executable: no version, icon or manifest.
    pe = pefile.PE(command_line)
    check_version(pe, COMMAND_LINE_VERSION)
    check_icon(pe)
    check_manifest(pe, [f'<supportedOS Id="{WINDOWS_10}"/>', "<activeCodePage", ">UTF-8<", ">true</longPathAware>",
                        f'name="Yotsubane.Forecast" version="{QUAD_TEXT}"'])
    check_languages(pe)
    check_no_dll_beside(window)
    check_no_dll_beside(command_line)
    check_as_shipped(window)
    check_as_shipped(command_line)
    check_setup(setup)
    check_zip(portable)
    print("resources: version, icon, cursor and manifest as designed, and the command line's own; no DLL beside the "
          "programs; "
          "stripped and flagged as shipped; the installer's version; the zip's UTF-8 names")


if __name__ == "__main__":
    main()

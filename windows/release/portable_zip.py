#!/usr/bin/python3
"""Writes the portable zip: the given files in one folder named for the zip.

Python's zipfile stores a name that is not ASCII as UTF-8 with the zip's
UTF-8 flag set, so that readers that do not guess the encoding show the
Japanese name right (Debian's zip 3.0 leaves the flag unset). Entries are
marked as made on Unix, with ordinary permissions (rw-r--r--): marked as
made on MS-DOS, Debian's unzip read their names in an MS-DOS code page,
garbling the Japanese one, and gave every file mode 0600. Windows reads
them alike either way. Times come from SOURCE_DATE_EPOCH (else
1980-01-01), so that the same files always give the same bytes.

usage: portable_zip.py OUTPUT.zip FILE[=NAME] ..."""

import os
import sys
import time
import zipfile


def entry_time():
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    return max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))


def main(output, *files):
    folder = os.path.basename(output).removesuffix(".zip")
    when = entry_time()
    with zipfile.ZipFile(output + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for argument in files:
            path, _, name = argument.partition("=")
            entry = zipfile.ZipInfo(f"{folder}/{name or os.path.basename(path)}", when)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix
            entry.external_attr = 0o100644 << 16  # a regular file, rw-r--r--
            with open(path, "rb") as source:
                archive.writestr(entry, source.read(), compresslevel=9)
    os.replace(output + ".part", output)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])

#!/usr/bin/env python3
"""Writes the zip_extract seeds that are not copies of the zip library's
test fixtures (tests/arcvo/fixtures). Run from this folder."""
import zipfile

DATE = (2020, 5, 17, 10, 20, 30)


def entry(name, compress=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, date_time=DATE)
    info.compress_type = compress
    return info


# UTF-8 names (flag bit 11), nested below a folder entry.
with zipfile.ZipFile("corpus/zip_extract/utf8.zip", "w") as z:
    z.writestr(entry("Камера 1/"), b"")
    z.writestr(entry("Камера 1/кадр.txt"), "кадр".encode())
    z.writestr(entry("a.txt", zipfile.ZIP_STORED), b"stored")

# Zip64 local headers (sizes in the extra field) on small entries.
with zipfile.ZipFile("corpus/zip_extract/zip64.zip", "w") as z:
    for name, data in (("a.txt", b"alpha"), ("d/b", b"b" * 300)):
        with z.open(entry(name), "w", force_zip64=True) as f:
            f.write(data)

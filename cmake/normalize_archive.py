#!/usr/bin/env python3
"""Writes a .tar.gz, .zip or .deb again so that its bytes depend only on the names and contents
of its entries: sorted, each name once, owned by root, folders 755, files 644 or 755, every time
SOURCE_DATE_EPOCH. Of a .deb, the data.tar.gz inside it is written again so.

Usage: normalize_archive.py ARCHIVE
"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def unique(entries, name):
    """The entries by name, each name once (components may add the same folder twice)."""
    seen = {}
    for entry in entries:
        seen.setdefault(name(entry[0]), entry)
    return [seen[key] for key in sorted(seen)]


def mode(is_dir, original):
    return 0o755 if is_dir or original & 0o111 else 0o644


def tar_gz_bytes(packed, stamp):
    with tarfile.open(fileobj=io.BytesIO(packed), mode="r:gz") as source:
        entries = [(m, source.extractfile(m).read() if m.isfile() else None)
                   for m in source.getmembers()]
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as target:
        for member, data in unique(entries, lambda m: m.name):
            member.uid = member.gid = 0
            member.uname = member.gname = "root"
            member.mtime = stamp
            member.mode = mode(member.isdir(), member.mode)
            target.addfile(member, io.BytesIO(data) if data is not None else None)
    raw = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=stamp) as packed:
        packed.write(out.getvalue())
    return raw.getvalue()


def tar_gz(path, stamp):
    with open(path, "rb") as f:
        packed = f.read()
    with open(path, "wb") as f:
        f.write(tar_gz_bytes(packed, stamp))


def deb(path, stamp):
    """An ar archive: a 60-byte header before each member, whose data is padded to even size."""
    with open(path, "rb") as f:
        data = f.read()
    magic = b"!<arch>\n"
    assert data.startswith(magic)
    out = [magic]
    at = len(magic)
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        body = data[at + 60:at + 60 + size]
        at += 60 + size + (size & 1)
        if header[:16].rstrip().rstrip(b"/") == b"data.tar.gz":
            body = tar_gz_bytes(body, stamp)
        # The member's time, owner and mode (which follows the umask) are fixed too.
        header = (header[:16] + str(stamp).encode().ljust(12) + b"0".ljust(6) + b"0".ljust(6) +
                  b"100644".ljust(8) + str(len(body)).encode().ljust(10) + header[58:])
        out += [header, body, b"\n" if len(body) & 1 else b""]
    with open(path, "wb") as f:
        f.write(b"".join(out))


def zip_file(path, stamp):
    with zipfile.ZipFile(path) as source:
        entries = [(info, source.read(info)) for info in source.infolist()]
    when = time.gmtime(max(stamp, 315532800))[:6]  # a zip holds no time before 1980
    with zipfile.ZipFile(path, "w") as target:
        for info, data in unique(entries, lambda i: i.filename):
            is_dir = info.filename.endswith("/")
            entry = zipfile.ZipInfo(info.filename, when)
            entry.create_system = 3  # Unix, so that the modes below are read
            entry.external_attr = ((0o40000 if is_dir else 0o100000) | mode(
                is_dir, info.external_attr >> 16)) << 16
            entry.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
            target.writestr(entry, data, compresslevel=9)


def main():
    path = sys.argv[1]
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    if path.endswith(".tar.gz"):
        tar_gz(path, stamp)
    elif path.endswith(".zip"):
        zip_file(path, stamp)
    elif path.endswith(".deb"):
        deb(path, stamp)


if __name__ == "__main__":
    main()

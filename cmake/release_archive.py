#!/usr/bin/python3
"""Archives of the release whose bytes follow from their files' names and contents alone: entries
in name order, one fixed time, fixed attributes (programs and libraries 0755, other files 0644),
no owner, no extra fields.

  release_archive.py zip OUT DIR NAME...      the files DIR/NAME as OUT, a ZIP
  release_archive.py repack OUT IN            the ZIP IN (a rock LuaRocks packed) rewritten as OUT
  release_archive.py tar OUT PREFIX DIR LIST  the files of DIR named in the file LIST, one a line,
                                              as OUT, a .tar.gz under the folder PREFIX
"""
import gzip
import io
import os
import sys
import tarfile
import zipfile

TIME = (2025, 1, 1, 0, 0, 0)
EPOCH = 1735689600  # the same moment, 2025-01-01 00:00 UTC


def mode_of(name):
    return 0o755 if name.lower().endswith((".exe", ".dll")) else 0o644


def write_zip(out, entries):
    """entries: (name, bytes or None for a folder), written in name order."""
    part = out + ".part"
    with zipfile.ZipFile(part, "w") as z:
        for name, data in sorted(entries, key=lambda e: e[0]):
            info = zipfile.ZipInfo(name, TIME)
            info.create_system = 3
            if data is None:
                info.external_attr = (0o40755 << 16) | 0x10
                z.writestr(info, b"")
            else:
                info.external_attr = (0o100000 | mode_of(name)) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, data)
    os.replace(part, out)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(args):
    what = args[0]
    if what == "zip":
        out, top, names = args[1], args[2], args[3:]
        write_zip(out, [(n, read(os.path.join(top, n))) for n in names])
    elif what == "repack":
        out, source = args[1], args[2]
        with zipfile.ZipFile(source) as z:
            entries = [(i.filename, None if i.is_dir() else z.read(i)) for i in z.infolist()]
        write_zip(out, entries)
    elif what == "tar":
        out, prefix, top, listing = args[1:5]
        with open(listing, encoding="utf-8") as f:
            names = sorted({line.rstrip("\n") for line in f if line.strip()})
        raw = io.BytesIO()
        with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as t:
            for name in names:
                path = os.path.join(top, name)
                if not os.path.isfile(path) or os.path.islink(path):
                    continue  # listed but deleted, or a link: not part of the sources
                info = tarfile.TarInfo(f"{prefix}/{name}")
                data = read(path)
                info.size = len(data)
                info.mtime = EPOCH
                info.mode = 0o755 if os.stat(path).st_mode & 0o100 else 0o644
                t.addfile(info, io.BytesIO(data))
        part = out + ".part"
        with open(part, "wb") as f:
            with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0) as g:
                g.write(raw.getvalue())
        os.replace(part, out)
    else:
        sys.exit(f"release_archive.py: zip, repack or tar, not {what!r}")


main(sys.argv[1:])

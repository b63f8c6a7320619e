#!/usr/bin/python3
"""The binary rock as installed into a fresh tree: its tovrel.dll is the release ZIP's, byte for
byte (the same SHA-256), and the rock's versioned folder holds notices/ with LICENSE and the
compiler runtime's two notices exactly as the ZIP ships them, and a README naming them.

usage: rock_contents.py TREE ZIP VERSION
"""
import hashlib
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from e2e_common import check, finish  # noqa: E402

tree, zip_path, version = sys.argv[1:4]
release = zipfile.ZipFile(zip_path)


def sha(data):
    return hashlib.sha256(data).hexdigest()


def read(path):
    with open(path, "rb") as f:
        return f.read()


dll = os.path.join(tree, "lib", "lua", "5.1", "tovrel.dll")
want = sha(release.read("tovrel.dll"))
got = sha(read(dll)) if os.path.exists(dll) else None
check(got == want, f"the installed tovrel.dll is the ZIP's ({got} against {want})")

notices = os.path.join(tree, "lib", "luarocks", "rocks-5.1", "tovrel", f"{version}-1", "notices")
present = sorted(os.listdir(notices)) if os.path.isdir(notices) else []
check(present == ["LICENSE", "README.txt", "gcc-runtime.txt", "mingw-w64-runtime.txt"],
      f"the rock's versioned folder holds notices/ ({present})")
for name, in_zip in [("LICENSE", "LICENSE"), ("mingw-w64-runtime.txt", "notices/mingw-w64-runtime.txt"),
                     ("gcc-runtime.txt", "notices/gcc-runtime.txt")]:
    path = os.path.join(notices, name)
    check(os.path.exists(path) and read(path) == release.read(in_zip),
          f"notices/{name} is the ZIP's {in_zip}")
readme = read(os.path.join(notices, "README.txt")).decode() if "README.txt" in present else ""
check(all(n in readme for n in ("tovrel.dll", "LICENSE", "mingw-w64-runtime.txt", "gcc-runtime.txt"))
      and "\r\n" in readme, "notices/README.txt names the DLL and its three notices, with CR LF")
finish()

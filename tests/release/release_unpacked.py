#!/usr/bin/python3
"""The release as a user receives it: the ZIP unpacked into a fresh folder outside the build
tree, and only its own files used. The ZIP holds exactly the build's dist folder; SHA256SUMS
covers every other file and passes `sha256sum -c`; the notices are those of the shipped Lua and
Node.js; every program imports only system DLLs and the shipped Lua runtime; two launcher copies
start their scripts with the tail exact, and a copy of the console launcher runs its script in
the caller's folder with its output and exit code passed through; lua.exe loads the module and
its functions answer; a text sent from one lua-host.exe to another's window arrives. Every text
file has CR LF line ends, and the check README.txt gives for cmd, run by Wine's cmd, prints its
verdict either way; notices/README.txt maps every file to its notices; every program and library
of the build has no link time, no symbols, nothing after its last section, and a
language-neutral version block with the project's version (Lua's own for lua51.dll and lua.exe).

usage: release_unpacked.py ZIP DIST LUA_TARBALL NODE_LICENCE_DIR ARCH VERSION
  ARCH: win32 or win64, the machine every program and library must be built for, but run.exe
  and run-console.exe, which are 32-bit programs in both
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tarfile

import pefile

from release_common import check, finish, run_wine, unpack, wait_for, windows_path

zip_path, dist, lua_tarball, licence_dir = map(os.path.abspath, sys.argv[1:5])
arch, version = sys.argv[5:7]
machine = {"win32": 0x14C, "win64": 0x8664}[arch]
here = os.path.dirname(os.path.abspath(__file__))
folder = unpack(zip_path)


def files_of(top):
    out = set()
    for base, _, names in os.walk(top):
        for n in names:
            out.add(os.path.relpath(os.path.join(base, n), top).replace(os.sep, "/"))
    return out


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


BINARY = (".exe", ".dll")


# What the release holds.
unpacked = files_of(folder)
want = {"run.exe", "run-console.exe", "tovrel.dll", "lua51.dll", "lua.exe", "lua-host.exe", "data/bin/node.exe",
        "data/run.js", "for-lua5.1-hosts/lua51.dll", "LICENSE", "README.txt", "SHA256SUMS",
        "notices/Lua-5.1.5.txt", "notices/mingw-w64-runtime.txt", "notices/gcc-runtime.txt",
        "notices/README.txt"}
node_version = json.loads(read(os.path.join(licence_dir, "package.json")))["version"]
want.add(f"notices/Node.js-{node_version}.txt")
check(unpacked == want, f"the release holds its files and no other ({sorted(unpacked ^ want)})")
check(unpacked == files_of(dist) and
      all(read(os.path.join(folder, n)) == read(os.path.join(dist, n)) for n in unpacked),
      "the ZIP holds exactly the build's dist folder")

# SHA256SUMS: every other file, '/' in the names, in the format sha256sum -c reads.
lines = read(os.path.join(folder, "SHA256SUMS")).decode().splitlines()
listed = {}
for line in lines:
    digest, _, name = line.partition("  ")
    listed[name] = digest
check(set(listed) == unpacked - {"SHA256SUMS"}, "SHA256SUMS lists every other file")
check(all("\\" not in n for n in listed), "its names use '/'")
check(all(hashlib.sha256(read(os.path.join(folder, n))).hexdigest() == d
          for n, d in listed.items()), "its sums are the files' own")
ok = subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"], cwd=folder).returncode == 0
check(ok, "sha256sum -c SHA256SUMS passes in the unpacked folder")
# Every text file has Windows line ends, SHA256SUMS too.
texts = sorted(n for n in unpacked if not n.endswith(BINARY))
bare = [n for n in texts if read(os.path.join(folder, n)).replace(b"\r\n", b"").count(b"\n")]
check(not bare and all(b"\r\n" in read(os.path.join(folder, n)) for n in texts),
      f"every text file has CR LF line ends ({', '.join(texts)}; bare LF in {bare})")

# The check README.txt gives for cmd, run by Wine's cmd from a batch file in the release folder:
# it prints its verdict on success and on a changed file, and its status tells them apart.
readme = read(os.path.join(folder, "README.txt")).decode()
line = next((l.strip() for l in readme.splitlines() if l.strip().startswith("data\\bin\\node.exe -e")),
            None)
check(line is not None, "README.txt gives a check for cmd")
with open(os.path.join(folder, "check.cmd"), "wb") as f:
    f.write(b"@echo off\r\n" + (line or "exit 3").encode() + b"\r\n")


def readme_check():
    status, out, err = run_wine(["cmd", "/c", "check.cmd"], cwd=folder)
    return status, out.replace("\r\n", "\n")


count = len(lines)
status, out = readme_check()
check(status == 0 and out.strip() == f"all {count} files OK",
      f"README.txt's cmd check: all {count} files OK ({status}: {out!r})")

victim = os.path.join(folder, "notices", "Lua-5.1.5.txt")
original = read(victim)
with open(victim, "ab") as f:
    f.write(b" ")
changed = subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"], cwd=folder,
                         capture_output=True)
check(changed.returncode != 0 and b"Lua-5.1.5.txt: FAILED" in changed.stdout,
      "and names a changed file")
status, out = readme_check()
check(status == 1 and out.strip() == f"FAILED: notices/Lua-5.1.5.txt\n1 of {count} files FAILED",
      f"README.txt's cmd check names the changed file and fails ({status}: {out!r})")
with open(victim, "wb") as f:
    f.write(original)
os.remove(os.path.join(folder, "check.cmd"))

# The notices: Lua's from the checked tarball, Node.js's of the shipped version.
with tarfile.open(lua_tarball) as t:
    copyright = t.extractfile("lua-5.1.5/COPYRIGHT").read()
check(read(victim) == crlf(copyright), "Lua's notice is COPYRIGHT of the Lua 5.1.5 tarball")
node = pefile.PE(os.path.join(folder, "data", "bin", "node.exe"), fast_load=True)
node.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
strings = {k.decode(): v.decode() for info in node.FileInfo[0] if info.Key == b"StringFileInfo"
           for table in info.StringTable for k, v in table.entries.items()}
check(strings.get("ProductVersion", "").lstrip("v") == node_version,
      f"node.exe is Node.js {node_version} ({strings.get('ProductVersion')})")
check(read(os.path.join(folder, "notices", f"Node.js-{node_version}.txt")) ==
      crlf(read(os.path.join(licence_dir, "LICENSE"))), "Node.js's notice is that release's LICENSE")
mingw = read(os.path.join(folder, "notices", "mingw-w64-runtime.txt")).decode()
check("License: ZPL-2.1" in mingw and "Files: mingw-w64-crt/crt/*" in mingw and
      "License: Lucent" in mingw, "the mingw-w64 notice: its ZPL, start-up code and gdtoa terms")
gcc = read(os.path.join(folder, "notices", "gcc-runtime.txt")).decode()
check("GCC RUNTIME LIBRARY EXCEPTION" in gcc and "libstdc++-v3" in gcc,
      "the GCC notice: libgcc and libstdc++ under the runtime library exception")
bits = {"win32": "32-bit", "win64": "64-bit"}[arch]
check(all(name.split("/")[-1] in readme for name in ("run.exe", "run-console.exe", "tovrel.dll",
                                                     "lua.exe",
          "lua-host.exe", "lua51.dll", "node.exe", "SHA256SUMS", "Get-FileHash")) and
      f"For: {bits} Lua 5.1 hosts" in readme and "Windows 10 or later" in readme and
      "run.exe and run-console.exe are 32-bit programs in every release" in readme,
      "README.txt names every part, the check, the hosts and Windows it is for, the launchers' width")

# notices/README.txt: a line for every other file, naming its notices.
notices_map = read(os.path.join(folder, "notices", "README.txt")).decode()
rows = {}
for row in notices_map.splitlines():
    name, _, rest = row.partition("  ")
    rows[name.strip()] = rest.strip()
mapped = {n for n in unpacked if not n.startswith("notices/") and n.endswith(BINARY)}
check(all(any(n.replace("/", "\\") in key.split(", ") for key in rows) for n in mapped),
      f"notices/README.txt has a line for every program and library ({sorted(mapped)})")
check(rows.get("run.exe") == "LICENSE" and
      rows.get("run-console.exe") == "LICENSE, notices\\gcc-runtime.txt" and
      rows.get("for-lua5.1-hosts\\lua51.dll") == "LICENSE" and
      rows.get("tovrel.dll") == "LICENSE, notices\\mingw-w64-runtime.txt, notices\\gcc-runtime.txt" and
      rows.get("data\\bin\\node.exe") == f"notices\\Node.js-{node_version}.txt",
      "run.exe and the forwarder: LICENSE only; run-console.exe: LICENSE and GCC's; "
      "tovrel.dll: LICENSE and the runtime's two; node.exe: its own")

# The build's programs and libraries: no link time, no symbols, nothing after the last section, a
# version block (language neutral, English strings) from the project's version or Lua's.
for name, want_version, product in [("tovrel.dll", version, "tovrel"), ("lua-host.exe", version, "tovrel"),
                                    ("for-lua5.1-hosts/lua51.dll", version, "tovrel"),
                                    ("lua51.dll", "5.1.5", "Lua"), ("lua.exe", "5.1.5", "Lua")]:
    pe = pefile.PE(os.path.join(folder, name))
    end = max(s.PointerToRawData + s.SizeOfRawData for s in pe.sections)
    exports = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    stamps = [pe.FILE_HEADER.TimeDateStamp] + ([exports.struct.TimeDateStamp] if exports else [])
    check(not any(stamps) and pe.FILE_HEADER.NumberOfSymbols == 0 and
          pe.FILE_HEADER.PointerToSymbolTable == 0 and len(pe.__data__) == end,
          f"{name}: no time stamps ({stamps}), no symbols ({pe.FILE_HEADER.NumberOfSymbols}), "
          f"{len(pe.__data__) - end} bytes after the last section")
    tables = {t.LangID: {k.decode(): v.decode() for k, v in t.entries.items()}
              for info in getattr(pe, "FileInfo", [[]])[0] if info.Key == b"StringFileInfo"
              for t in info.StringTable}
    strings = tables.get(b"000004b0", {})
    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    major, minor, patch = map(int, want_version.split("."))
    check(list(tables) == [b"000004b0"] and strings.get("FileVersion") == want_version and
          strings.get("ProductVersion") == want_version and strings.get("ProductName") == product and
          strings.get("OriginalFilename") == name.split("/")[-1] and
          ("Lua.org, PUC-Rio" in strings.get("LegalCopyright", "")) == (product == "Lua") and
          fixed is not None and (fixed.FileVersionMS, fixed.FileVersionLS) ==
          (major << 16 | minor, patch << 16) and fixed.FileType == (2 if name.endswith(".dll") else 1),
          f"{name}: a neutral version block of {product} {want_version} ({list(tables)}: {strings})")

# Every program and library: built for the release's machine, and nothing beyond system DLLs and the shipped runtime.
system = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "shlwapi.dll", "ole32.dll",
          "msvcrt.dll", "advapi32.dll"}
for name, subsystem, extra in [("run.exe", 2, set()), ("run-console.exe", 3, set()),
                               ("lua.exe", 3, {"lua51.dll"}),
                               ("lua-host.exe", 3, {"lua51.dll"}), ("tovrel.dll", None,
                               {"lua51.dll"}), ("lua51.dll", None, set()),
                               ("for-lua5.1-hosts/lua51.dll", None, {"lua5.1.dll"})]:
    pe = pefile.PE(os.path.join(folder, name))
    dlls = {e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    want = 0x14C if name in ("run.exe", "run-console.exe") else machine
    check(pe.FILE_HEADER.Machine == want and dlls <= system | extra and
          (subsystem is None or pe.OPTIONAL_HEADER.Subsystem == subsystem),
          f"{name}: machine {pe.FILE_HEADER.Machine:#x}, subsystem {pe.OPTIONAL_HEADER.Subsystem}, imports {sorted(dlls)}")
host_pe = pefile.PE(os.path.join(folder, "lua-host.exe"))
check(not any(s.Name.startswith(b".debug") for s in host_pe.sections) and
      host_pe.FILE_HEADER.NumberOfSymbols == 0, "lua-host.exe is stripped")

# Two copies of the launcher start their own scripts with the tail exact.
script = read(os.path.join(os.path.dirname(here), "e2e", "argv.js"))
tail = ["plain", "two words", 'say "hi"', "back\\slash", "trail\\", ""]
for stem in ("greet", "two parts"):
    shutil.copy(os.path.join(folder, "run.exe"), os.path.join(folder, stem + ".exe"))
    with open(os.path.join(folder, "data", stem + ".js"), "wb") as f:
        f.write(script)
    status, _, _ = run_wine([os.path.join(folder, stem + ".exe")] + tail + [stem], cwd="/")
    out = wait_for(os.path.join(folder, "data", stem + ".json")) if status == 1 else None
    got = json.loads(out) if out else {}
    check(status == 1 and got.get("argv", [None, None])[2:] == tail + [stem] and
          got.get("cwd", "").lower() == windows_path(os.path.join(folder, "data")).lower(),
          f"{stem}.exe started data\\{stem}.js in data with its tail ({status}, {got})")
status, _, _ = run_wine([os.path.join(folder, "run.exe"), "first", "second"], cwd="/")
out = wait_for(os.path.join(folder, "data", "run-output.json")) if status == 1 else None
got = json.loads(out) if out else {}
check(status == 1 and got.get("argv") == ["first", "second"] and
      got.get("node") == "v" + node_version, f"run.exe started the shipped data\\run.js ({got})")

# A copy of the console launcher: its script in the caller's folder, the tail exact, its output
# and exit code passed through.
shutil.copy(os.path.join(folder, "run-console.exe"), os.path.join(folder, "tool.exe"))
shutil.copy(os.path.join(os.path.dirname(here), "e2e", "console_io.js"),
            os.path.join(folder, "data", "tool.js"))
status, out, err = run_wine([os.path.join(folder, "tool.exe"), "7", "two words", 'say "hi"'],
                            cwd="/")
got = json.loads(out) if out.startswith("{") else {}
check(status == 7 and got.get("argv", [None])[1:] ==
      [windows_path(os.path.join(folder, "data", "tool.js")), "7", "two words", 'say "hi"'] and
      got.get("cwd", "").rstrip("\\") == "Z:" and err == "to standard error\n",
      f"tool.exe ran data\\tool.js in the caller's folder, its output and exit code passed "
      f"through ({status}, {out!r}, {err!r})")

# lua.exe of the release loads the module beside it, from any current folder.
status, out, err = run_wine([os.path.join(folder, "lua.exe"), os.path.join(here, "module_answers.lua"),
                             windows_path(folder)], cwd="/")
check(status == 0 and out.rstrip().endswith("module answers"),
      f"lua.exe: require \"tovrel\" and its functions answer ({status}: {out}{err})")

# lua-host.exe: a text from one process to another's window.
status, out, err = run_wine([os.path.join(folder, "lua-host.exe"), os.path.join(here, "exchange.lua")],
                            cwd="/")
check(status == 0 and "arrived: \"from the second process\"" in out,
      f"lua-host.exe: a text sent by a second host arrives in the first one's window "
      f"({status}: {out}{err})")
finish(folder)

#!/usr/bin/python3
"""The example of examples/ end to end under Wine, in the ANSI code page of one locale: the
release unpacked into a fresh folder and made ready by examples/assemble; lua-host.exe runs
receiver.lua, which starts texts.exe (a copy of the launcher); Node.js sends its texts by
WM_COPYDATA and reads the replies from its named pipe. Node.js compares each reply with what it
sent (bytes and the string read back); here the bytes the Lua side received are compared with
what Node.js sent and with the text encoded in the code page, the 1 MiB text among them. With
the binary of its architecture taken out of koffi, texts.js says which file is missing and ends
with status 2.

usage: example_e2e.py CODE_PAGE LOCALES ZIP KOFFI ARCH
  ARCH: ia32 or x64, the architecture of the release's Node.js
"""
import base64
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "release"))
from release_common import ROOT, check, finish, run_wine, unpack, windows_path  # noqa: E402

LOCALES = {1252: "en_US.UTF-8", 1251: "ru_RU.UTF-8"}
page = int(sys.argv[1])
locales, zip_path, koffi = map(os.path.abspath, sys.argv[2:5])
arch = sys.argv[5]

kept = set()
for base, _, names in os.walk(koffi):
    kept |= {os.path.relpath(os.path.join(base, n), koffi) for n in names}
check(kept == {"package.json", "index.js", "indirect.js", "LICENSE.txt",
               "vendor/node-addon-api/LICENSE.md", "vendor/node-api-headers/LICENSE",
               "build/koffi/win32_ia32/koffi.node", "build/koffi/win32_x64/koffi.node"},
      f"koffi: only its JavaScript, licences and Windows binaries ({sorted(kept)})")

folder = unpack(zip_path, prefix=f"tovrel-example-{page}-")
subprocess.run([os.path.join(ROOT, "examples", "assemble"), folder, koffi], check=True)
record = os.path.join(folder, "record")
os.mkdir(record)
env = {"LOCPATH": locales, "LC_ALL": LOCALES[page]}
status, out, err = run_wine([os.path.join(folder, "lua-host.exe"),
                             windows_path(os.path.join(folder, "receiver.lua")),
                             windows_path(record)], cwd="/", timeout=120, env=env)
check(status == 0 and f"all 4 replies matched (code page {page})" in out,
      f"every reply matched on the Node.js side ({status}: {out[-400:]}{err[-2000:]})")

report_path = os.path.join(record, "texts.json")
report = json.load(open(report_path, encoding="utf-8")) if os.path.exists(report_path) else {}
check(report.get("page") == page, f"Node.js ran under code page {page} ({report.get('page')})")
sent = report.get("sent", [])
codec = f"cp{page}"
for i, entry in enumerate(sent, 1):
    got = open(os.path.join(record, f"{i}.bin"), "rb").read() if os.path.exists(
        os.path.join(record, f"{i}.bin")) else None
    bytes_sent = base64.b64decode(entry["bytes"])
    text = entry["text"]
    check(got == bytes_sent == text.encode(codec) and entry["same"] and entry["result"] == 1,
          f"text {i} ({len(bytes_sent)} bytes): Lua received what Node.js sent, the text in {codec}")
check(len(sent) == 4 and len(base64.b64decode(sent[-1]["bytes"])) == 1 << 20,
      "four texts, the last of exactly 1 MiB")
check(any(ord(c) > 127 for c in sent[1]["text"]) if len(sent) > 1 else False,
      "a text beyond ASCII, in the code page")

# Without koffi's binary for this Node.js, texts.js names the missing file and fails at once.
binary = os.path.join(folder, "data", "node_modules", "koffi", "build", "koffi", f"win32_{arch}",
                      "koffi.node")
os.remove(binary)
status, out, err = run_wine([os.path.join(folder, "data", "bin", "node.exe"),
                             windows_path(os.path.join(folder, "data", "texts.js")), "0"],
                            cwd=os.path.join(folder, "data"), timeout=60, env=env)
check(status == 2 and f"koffi has no binary for this Node.js ({arch})" in err and
      f"win32_{arch}" in err and "koffi.node is missing" in err,
      f"texts.js without koffi's win32_{arch} binary: its message and status 2 ({status}: {err[-400:]})")
finish(folder)

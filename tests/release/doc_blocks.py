#!/usr/bin/python3
"""Every ```lua block of the README and of docs/ runs verbatim from the release unpacked into a
fresh folder: each is saved as a script and run by the release's lua-host.exe (Lua 5.1.5's
interpreter with the table host, so windows and a message loop are at hand), from another
current folder, and must end with status 0. A fragment that cannot run on its own is shown
under another tag.

usage: doc_blocks.py ZIP SOURCE_DIR
"""
import glob
import os
import re
import sys

from release_common import check, finish, run_wine, unpack

zip_path, source = map(os.path.abspath, sys.argv[1:3])
folder = unpack(zip_path, prefix="tovrel-docs-")
pages = [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))
blocks = []
for page in pages:
    with open(page, encoding="utf-8") as f:
        text = f.read()
    for m in re.finditer(r"^```lua\n(.*?)^```$", text, re.S | re.M):
        line = text.count("\n", 0, m.start()) + 1
        blocks.append((f"{os.path.relpath(page, source)}:{line}", m.group(1)))
check(any(where.startswith("README.md") for where, _ in blocks), "the README shows Lua code")
for i, (where, code) in enumerate(blocks):
    script = os.path.join(folder, f"block{i}.lua")
    with open(script, "w", encoding="utf-8") as f:
        f.write(code)
    status, out, err = run_wine([os.path.join(folder, "lua-host.exe"), script], cwd="/", timeout=60)
    check(status == 0, f"{where} runs ({status}){chr(10) + out + err if status else ''}")
finish(folder)

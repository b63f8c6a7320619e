#!/usr/bin/python3
"""run.exe with the real Node.js at bin\\node.exe: the launcher under its own name and under
others starts data\\<stem>.js, which receives the tail as its arguments and runs in data.

usage: node_e2e.py RUN_EXE NODE_EXE SCRIPT_JS STARTER_EXE WORK_DIR
"""
import json
import os
import shutil
import sys

from e2e_common import check, finish, scratch_dir, wait_for, windows_path, wine

run_exe, node_exe, script, starter_exe = (os.path.abspath(p) for p in sys.argv[1:5])
D = scratch_dir(sys.argv[5])
os.makedirs(os.path.join(D, "bin"))
os.makedirs(os.path.join(D, "data"))
try:  # the interpreter is large: a second name for the same file where the file system allows
    os.link(node_exe, os.path.join(D, "bin", "node.exe"))
except OSError:
    shutil.copy(node_exe, os.path.join(D, "bin", "node.exe"))
Dwin = windows_path(D)

# (launcher name, command line, arguments the script must see)
cases = [
    ("run", b'run.exe  --verbose "my file.txt" caf\xe9', ["--verbose", "my file.txt", "caf\u00e9"]),
    ("hello", b'"' + Dwin.encode() + b'\\hello.exe"', []),
    ("my app", b'"my app.exe"x  "y"', ["x", "y"]),
]
for stem, line, arguments in cases:
    shutil.copy(run_exe, os.path.join(D, stem + ".exe"))
    shutil.copy(script, os.path.join(D, "data", stem + ".js"))
    status, _ = wine([starter_exe, windows_path(os.path.join(D, stem + ".exe")), line.hex()], D)
    data = wait_for(os.path.join(D, "data", stem + ".json"), 60 if status == 1 else 0.5)
    if not check(status == 1 and data is not None,
                 f"{stem}.exe: exit status 1 ({status}), {stem}.js ran"):
        continue
    report = json.loads(data)
    check(report["argv"][1] == Dwin + "\\data\\" + stem + ".js",
          f"{stem}.exe: script {report['argv'][1]}")
    check(report["argv"][2:] == arguments, f"{stem}.exe: arguments {report['argv'][2:]}")
    check(report["cwd"] == Dwin + "\\data", f"{stem}.exe: cwd {report['cwd']}")
finish(D)

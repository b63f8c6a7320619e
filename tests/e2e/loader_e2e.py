#!/usr/bin/python3
"""Nothing beside the launcher is loaded into it: under Wine told to prefer native libraries for
the programs of this test (which gives Windows' search order for libraries that are not known
to the system), marker libraries gdi32.dll (imported by shell32 itself, so loaded before a
program's entry point) and imm32.dll (loaded by user32 later) lie beside run.exe. A control
program that imports shell32, in the same folder and setting, loads both, which makes each
marker one that tells a program importing shell32 from one that does not under this Wine;
run.exe loads neither and still starts the real Node.js. The test runs under the Wine that
scripts/wine is told to use, in a copy of its ready prefix, never in the shared one.

usage: loader_e2e.py RUN_EXE CONTROL_EXE MARKERS_DIR NODE_EXE SCRIPT_JS WORK_DIR
"""
import json
import os
import shutil
import subprocess
import sys

from e2e_common import (WINE, check, finish, link, ready_prefix, scratch_dir, wait_for,
                        windows_path)

run_exe, control_exe, markers, node_exe, script_js = map(os.path.abspath, sys.argv[1:6])
work = scratch_dir(sys.argv[6])
MARKERS = ("gdi32.dll", "imm32.dll")
PROGRAMS = ("run.exe", "control.exe")

ready = ready_prefix()
prefix = os.path.join(work, "prefix")
subprocess.run(["cp", "-a", ready, prefix], check=True)
env = dict(os.environ, TOVREL_WINE_PREFIX=prefix, WINE_DISPLAY="null")


def wine(args, cwd, timeout=60):
    """Runs a program in this test's prefix; its exit status. Its output goes nowhere: the
    prefix's services, started by the first run, would hold the test's pipes."""
    return subprocess.run([WINE] + args, cwd=cwd, env=dict(env, WINE_TIMEOUT=str(timeout)),
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode


# The launcher folder: run.exe, the control and the markers side by side, the real Node.js at
# data\bin\node.exe with a script for each program; started from a folder of its own.
L = os.path.join(work, "L")
outside = os.path.join(work, "outside")
os.makedirs(outside)
link(run_exe, os.path.join(L, "run.exe"))
link(control_exe, os.path.join(L, "control.exe"))
for marker in MARKERS:
    shutil.copy(os.path.join(markers, marker), os.path.join(L, marker))
link(node_exe, os.path.join(L, "data", "bin", "node.exe"))
for stem in ("run", "control"):
    shutil.copy(script_js, os.path.join(L, "data", stem + ".js"))

try:
    # A server that stays between this test's runs, its services started.
    subprocess.run([WINE, "--server", "warm"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=150)
    # Native libraries first, for every program name this test runs.
    for program in PROGRAMS:
        for marker in MARKERS:
            key = f"HKCU\\Software\\Wine\\AppDefaults\\{program}\\DllOverrides"
            status = wine(["reg", "add", key, "/v", marker[:-4], "/d", "native,builtin", "/f"],
                          outside)
            check(status == 0, f"{program} prefers a native {marker} (status {status})")

    def loaded_by(marker):
        """The program that loaded the marker, or None."""
        path = os.path.join(L, marker + ".loaded")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            program = f.read().decode("utf-16-le", "replace")
        os.remove(path)
        return program

    def started(stem, status):
        """What data\\<stem>.js received, or None when it did not run."""
        report = wait_for(os.path.join(L, "data", stem + ".json"), 60 if status == 1 else 2)
        return json.loads(report) if report is not None else None

    # The control: the override works, so the markers are loaded by a program that imports
    # shell32.
    status = wine([windows_path(os.path.join(L, "control.exe"))], outside)
    check(started("control", status) is not None, f"the control started node (status {status})")
    for marker in MARKERS:
        program = loaded_by(marker)
        check(program == windows_path(os.path.join(L, "control.exe")),
              f"the control loaded the {marker} beside it ({program})")

    status = wine([windows_path(os.path.join(L, "run.exe")), "a", "b c"], outside)
    report = started("run", status)
    check(status == 1 and report is not None and report["argv"][2:] == ["a", "b c"],
          f"run.exe started node on data\\run.js (status {status}, {report})")
    for marker in MARKERS:
        program = loaded_by(marker)
        check(program is None, f"run.exe did not load the {marker} beside it ({program})")
finally:
    subprocess.run([WINE, "--server", "kill"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The copied prefix is large: it goes whatever the outcome.
    shutil.rmtree(prefix, ignore_errors=True)
finish(work)

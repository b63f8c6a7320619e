#!/usr/bin/python3
"""What a person sees when the interpreter is missing: run.exe on a virtual display (Xvfb, on a
display number it picks itself, and Wine's X11 driver) under the Wine that scripts/wine is told
to use, in a copy of its ready prefix whose driver is X11 (the one without a display of its
own); the display's socket under /tmp is what Wine 10 in its root sees too. A lister of ours
starts the launcher, finds the shell's error box (class #32770) among the top-level windows
while the launcher waits in the shell, closes it, and the launcher then ends with 0. Nothing else runs. A new row: the launcher that
checked the interpreter first ended at once with nothing shown.

usage: launcher_box.py RUN_EXE LISTER_EXE RECORDER_EXE WORK_DIR
"""
import os
import shutil
import signal
import subprocess
import sys

from e2e_common import WINE, check, finish, link, ready_prefix, scratch_dir, windows_path

run_exe, lister_exe, recorder_exe = map(os.path.abspath, sys.argv[1:4])
work = scratch_dir(sys.argv[4])
ready = ready_prefix("none")
if not shutil.which("Xvfb"):
    sys.exit("no Xvfb: run scripts/setup")

# The launcher without its interpreter; a caller's folder with the programs a search would try.
L = os.path.join(work, "My Product")
caller = os.path.join(work, "caller")
link(run_exe, os.path.join(L, "run.exe"))
os.makedirs(os.path.join(L, "data", "bin"))
with open(os.path.join(L, "data", "run.js"), "w") as f:
    f.write("// the script\n")
decoys = []
for place in ("bin", os.path.join("data", "bin")):
    link(recorder_exe, os.path.join(caller, place, "node.exe"))
    decoys.append(os.path.join(caller, place, "record.bin"))
line_file = os.path.join(work, "line")
exe = windows_path(os.path.join(L, "run.exe"))
with open(line_file, "wb") as f:
    f.write((exe + "\0" + f'"{exe}" x').encode("utf-16-le"))
report_file = os.path.join(work, "report")

prefix = os.path.join(work, "prefix")
env = dict(os.environ, TOVREL_WINE_PREFIX=prefix, WINE_DISPLAY="null")
xvfb = None
# A test ended from outside still ends its server and its prefix (below).
signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(f"ended by signal {number}"))
try:
    subprocess.run(["cp", "-a", ready, prefix], check=True)
    # -displayfd: the server takes a free display number and writes it to the pipe.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                             "-screen", "0", "1024x768x24"], pass_fds=(write_end,),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()  # empty when the server ended first
    check(display.isdigit(), f"Xvfb took a display ({display!r})")
    env["WINE_X11_DISPLAY"] = ":" + display
    status = subprocess.run([WINE, lister_exe, windows_path(report_file), windows_path(line_file)],
                            cwd=caller, env=dict(env, WINE_TIMEOUT="120"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode
    report = []
    if os.path.exists(report_file):
        with open(report_file, "rb") as f:
            report = [l for l in f.read().decode("utf-16-le", "replace").splitlines() if l]
    print("lister:", status, report)
    check(len(report) == 2 and report[0].startswith("box running "),
          f"the shell's error box, shown while the launcher waits, found and closed ({report})")
    check(report[-1:] == ["exit 0"], f"the launcher then ends with 0 ({report[-1:]})")
    started = [os.path.relpath(p, work) for p in decoys if os.path.exists(p)]
    check(not started, f"nothing else ran ({started})")
finally:
    signal.signal(signal.SIGTERM, signal.SIG_IGN)  # the clean-up itself runs to its end
    subprocess.run([WINE, "--server", "kill"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if xvfb:
        xvfb.terminate()
        try:
            xvfb.wait(10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()
    shutil.rmtree(prefix, ignore_errors=True)
finish(work)

#!/usr/bin/python3
"""run.exe under Wine while its interpreter is being replaced: a loop deletes
data\\bin\\node.exe and renames a new copy into its place, as an update does, while the launcher
is started again and again from a caller's folder that holds programs under the names a search
would try (bin\\node.exe, data\\bin\\node.exe). Each start either runs the distribution's
interpreter (exit status 1) or launches nothing (exit status 0); no other program ever runs.
A new row: the launcher that asked for the relative bin\\node.exe let the caller's run here.
Runs in the prefix without a graphics driver, where the shell's error box cannot block.

usage: launcher_race.py RUN_EXE RECORDER_EXE STARTS WORK_DIR
"""
import os
import shutil
import sys
import threading
import time

from e2e_common import check, finish, link, scratch_dir, wait_for, windows_path, wine

run_exe, recorder_exe = map(os.path.abspath, sys.argv[1:3])
starts = int(sys.argv[3])
work = scratch_dir(sys.argv[4])

L = os.path.join(work, "L")
caller = os.path.join(work, "caller")
interpreter = os.path.join(L, "data", "bin", "node.exe")
link(run_exe, os.path.join(L, "run.exe"))
link(recorder_exe, interpreter)
shutil.copy(recorder_exe, os.path.join(work, "spare.exe"))
with open(os.path.join(L, "data", "run.js"), "w") as f:
    f.write("// the script; the recorder does not read it\n")
decoys = []
for place in (("bin",), ("data", "bin")):
    link(recorder_exe, os.path.join(caller, *place, "node.exe"))
    decoys.append(os.path.join(caller, *place, "record.bin"))
with open(os.path.join(caller, "run.js"), "w") as f:
    f.write("// a caller's script\n")
record = os.path.join(L, "data", "bin", "record.bin")

stop = threading.Event()
replaced = 0


def replace():
    """Deletes the interpreter, then renames a new copy into its place, until stopped."""
    global replaced
    new = interpreter + ".new"
    while not stop.is_set():
        os.link(os.path.join(work, "spare.exe"), new)
        os.remove(interpreter)
        time.sleep(0.004)
        os.rename(new, interpreter)
        replaced += 1
        time.sleep(0.004)


loop = threading.Thread(target=replace)
loop.start()
outcomes = {0: 0, 1: 0}
wrong = []
try:
    for n in range(starts):
        status, _ = wine([windows_path(os.path.join(L, "run.exe")), "x"], caller, display="none")
        if status == 1:
            got = wait_for(record, 10)
            if got is None:
                wrong.append(f"start {n}: exit status 1, the interpreter did not start")
            else:
                module = got.decode("utf-8", "surrogatepass").split("\0")[0]
                if module != windows_path(interpreter):
                    wrong.append(f"start {n}: started {module}")
                os.remove(record)
        elif status != 0:
            wrong.append(f"start {n}: exit status {status}")
        else:
            time.sleep(0.05)  # room for a program that should not start
        outcomes[status] = outcomes.get(status, 0) + 1
        for decoy in decoys:
            if os.path.exists(decoy):
                wrong.append(f"start {n}: exit status {status}, "
                             f"ran {os.path.relpath(os.path.dirname(decoy), work)}\\node.exe")
                os.remove(decoy)
finally:
    stop.set()
    loop.join()

check(not wrong, f"{starts} starts, each the distribution's interpreter or nothing: " +
      ("; ".join(wrong[:10]) + (f" ({len(wrong)} in all)" if len(wrong) > 10 else "")
       if wrong else "as expected"))
print(f"started {outcomes.get(1, 0)}, launched nothing {outcomes.get(0, 0)}, "
      f"{replaced} replacements")
# The race was run: the interpreter was found in place and missing, each at least once.
check(outcomes.get(1, 0) > 0 and outcomes.get(0, 0) > 0,
      "some starts found the interpreter and some found it missing")
finish(work)

#!/usr/bin/python3
"""run-console.exe under Wine, end to end: each row a launcher folder of its own, started with an
exact UTF-16 command line by console_driver.exe from a caller's current folder. At
data\\bin\\node.exe stands console_child.exe (a test program of ours: its command line, working
directory, standard handles and job; exit codes, pipes, jobs and console events) or the real
Node.js (files and the console: Node.js under Wine fails when its standard output is a pipe).

usage: console_e2e.py RUN_CONSOLE CHILD DRIVER NODE_EXE ARGV_JS IO_JS CTRL_JS WORK_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import time

from e2e_common import WINE, check, finish, link, scratch_dir, wait_for, windows_path
from tail_rows import TAIL_ROWS

run_console, child_exe, driver_exe, node_exe, argv_js, io_js, ctrl_js = map(
    os.path.abspath, sys.argv[1:8])
work = scratch_dir(sys.argv[8])
NOT_STARTED = 127
CJK = "日"
LIMIT = 260  # code units of the interpreter's path with its NUL
LINE_LIMIT = 32767  # code units of a command line with its NUL

# The callers' current folder, with decoys where a search could look: a recorder would write
# record.bin there, a batch file started.txt.
caller = os.path.join(work, "caller")
for decoy in ("bin", os.path.join("data", "bin")):
    link(child_exe, os.path.join(caller, decoy, "node.exe"))
DECOYS = [os.path.join(caller, name) for name in ("decoy.bin", "started.txt")]


def layout(name, folder=("L",), stem="run", interpreter="child", script=argv_js):
    """A launcher folder: stem.exe, data\\stem.js, and at data\\bin\\node.exe what is asked."""
    L = os.path.join(work, name, *folder) if isinstance(folder, tuple) else folder
    os.makedirs(L, exist_ok=True)
    link(run_console, os.path.join(L, stem + ".exe"))
    if interpreter == "no data":
        return L
    data = os.path.join(L, "data")
    os.makedirs(os.path.join(data, "bin"), exist_ok=True)
    shutil.copy(script, os.path.join(data, stem + ".js"))
    target = os.path.join(data, "bin", "node.exe")
    if interpreter in ("child", "node"):
        link(child_exe if interpreter == "child" else node_exe, target)
    elif interpreter == "folder":
        os.makedirs(target)
    elif interpreter != "missing":
        with open(target, "wb") as f:
            f.write({"text": b"not a program\n", "empty": b"",
                     "batch": b"@echo off\r\necho started > started.txt\r\n"}[interpreter])
    return L


def drive(program, line, options=(), cwd=caller, stdin=b"", timeout=60):
    """Runs program with exactly that command line through the driver; (status from the
    driver's report, the driver's report, stdout bytes, stderr bytes, seconds)."""
    index = len(os.listdir(work))
    line_file = os.path.join(work, f"{index}.line")
    report = os.path.join(work, f"{index}.report")
    with open(line_file, "wb") as f:
        f.write((windows_path(program) + "\0" + line).encode("utf-16-le", "surrogatepass"))
    files = [os.path.join(work, f"{index}.{n}") for n in ("in", "out", "err")]
    with open(files[0], "wb") as f:
        f.write(stdin)
    start = time.monotonic()
    with open(files[0], "rb") as i, open(files[1], "wb") as o, open(files[2], "wb") as e:
        subprocess.run([WINE, driver_exe, windows_path(line_file), "--report", windows_path(report),
                        *options], cwd=cwd, stdin=i, stdout=o, stderr=e,
                       env=dict(os.environ, WINE_TIMEOUT=str(timeout)))
    seconds = time.monotonic() - start
    got = {}
    if os.path.exists(report):
        for entry in open(report).read().split("\n"):
            if entry:
                key, value = entry.split(" ", 1)
                got[key] = int(value)
    out, err = (open(p, "rb").read() for p in files[1:])
    return got.get("status"), got, out, err, seconds


def record(program, line, options=(), cwd=caller):
    """The child's record of a start with that command line: its fields, or None; the status
    and standard error."""
    target = os.path.join(work, f"record-{len(os.listdir(work))}.bin")
    os.environ["CONSOLE_CHILD_RECORD"] = windows_path(target)
    try:
        status, _, _, err, _ = drive(program, line, options, cwd)
    finally:
        del os.environ["CONSOLE_CHILD_RECORD"]
    data = wait_for(target, 0.5)
    if data is None:
        return None, status, err
    fields = data.decode("utf-8", "surrogatepass").split("\0")
    return fields[:3] + [int(n) for n in fields[3:7]] + fields[7:], status, err


def expected_line(L, stem, tail):
    Lw = windows_path(L)
    line = f'"{Lw}\\data\\bin\\node.exe" "{Lw}\\data\\{stem}.js"'
    return line + (" " + tail if tail else "")


def no_decoy(label):
    started = [os.path.relpath(p, work) for p in DECOYS if os.path.exists(p)]
    for p in DECOYS:
        if os.path.exists(p):
            os.remove(p)
    return check(not started, f"{label}: nothing else started {started}")


# The tail rules shared with run.exe, each row's tail behind the full paths; the working
# directory is the caller's; the child runs where the distribution puts it.
L = layout("tails")
for name, line, tail in TAIL_ROWS:
    line = line.replace("{exe}", windows_path(os.path.join(L, "run.exe")))
    got, status, err = record(os.path.join(L, "run.exe"), line)
    want = expected_line(L, "run", tail)
    check(got is not None and status == 0 and got[1] == want and
          got[2] == windows_path(caller) and got[0] == windows_path(L) + "\\data\\bin\\node.exe",
          f"tail: {name}: {ascii(got[1][len(want) - len(tail):][:60]) if got else err}")

# Folders and stems of other scripts, with blanks and a leading "-".
for name, folder, stem in [("blank in the stem", ("L",), "my app"),
                           ("Cyrillic and CJK folder, CJK stem", ("Папка 日本",), "表 😀"),
                           ("a stem that begins with -", ("L",), "-e"),
                           ("an --eval= stem", ("L",), "--eval=1")]:
    L = layout("stem-" + str(len(os.listdir(work))), folder, stem)
    program = os.path.join(L, stem + ".exe")
    got, status, err = record(program, f'"{windows_path(program)}" a')
    check(got is not None and got[1] == expected_line(L, stem, "a"),
          f"stem: {name}: {ascii(got and got[1])}")

# The caller's working directory, from the launcher's own folder too.
L = layout("cwd")
for where in (caller, L, os.path.join(L, "data")):
    got, status, err = record(os.path.join(L, "run.exe"), "run.exe", cwd=where)
    check(got is not None and got[2] == windows_path(where),
          f"working directory {where}: {got and got[2]}")

# The standard handles as given (a file, the NUL device, none); nothing else inherited, the
# driver's own inheritable file handle included (a control started directly does get it).
L = layout("handles")
for name, options, types in [("files", (), [1, 1, 1]),
                             ("NUL input, no output", ("--in", "nul", "--out", "none"), [2, 0, 1]),
                             ("none at all", ("--in", "none", "--out", "none", "--err", "none"),
                              [0, 0, 0])]:
    got, status, err = record(os.path.join(L, "run.exe"), "run.exe", options)
    check(got is not None and got[3:6] == types and status == 0,
          f"handles: {name}: {got and got[3:6]}")
for name, program, line, passed in [
        ("the launcher passes on no other handle", os.path.join(L, "run.exe"), "run.exe", False),
        ("control: started directly, the child has it",
         os.path.join(L, "data", "bin", "node.exe"), "node x", True)]:
    target = os.path.join(work, f"leak-{len(os.listdir(work))}.bin")
    drive(program, f"{line} record {windows_path(target)} {{leak}}", ("--leak",))
    data = wait_for(target, 1)
    named = data.split(b"\0")[7].decode("utf-8", "replace") if data else None
    check(named is not None and named.endswith(".line.leak") == passed,
          f"handles: {name} ({named!r})")

# Exit codes, all 32 bits.
L = layout("exit")
for code in (0, 1, 7, 255, 256, 259, 0xC0000005, 0xC000013A, 0xFFFFFFFF):
    status, _, _, _, _ = drive(os.path.join(L, "run.exe"), f"run.exe exit {code:#x}")
    check(status == code, f"exit code {code:#x}: {status}")

# Failures: one line on standard error naming the path tried and the system's message, the
# documented status, nothing else started.
for name, interpreter, folder, codes in [
        ("no data\\bin\\node.exe", "missing", ("L",), {2}),
        ("no data folder", "no data", ("L",), {3}),
        ("a text file", "text", ("L",), None), ("an empty file", "empty", ("L",), None),
        ("a batch file", "batch", ("L",), None), ("a folder", "folder", ("L",), None),
        ("no interpreter beside a Cyrillic and CJK folder", "missing", ("Папка 日本",), {2})]:
    L = layout("fail-" + str(len(os.listdir(work))), folder, "greet", interpreter)
    status, _, out, err, _ = drive(os.path.join(L, "greet.exe"), "greet.exe x")
    text = err.decode("utf-8", "replace")
    path = windows_path(L) + "\\data\\bin\\node.exe"
    match = re.fullmatch(re.escape(f"greet.exe: cannot start {path}: ") + r"(.*) \(error (\d+)\)\r\n",
                         text)
    error = int(match.group(2)) if match else None
    check(status == NOT_STARTED and match and error != 0 and (codes is None or error in codes) and
          out == b"", f"failure: {name}: status {status}, {ascii(text)}")
    no_decoy(f"failure: {name}")

# The limits: the launcher's folder up to 241 units, the command line up to 32,767 with its NUL.
def padded(length, fill):
    """A folder whose Windows path has exactly length units, in components Linux allows."""
    path = os.path.join(work, "pad-" + str(len(os.listdir(work))))
    while len(windows_path(path)) < length:
        left = length - len(windows_path(path)) - 1
        path = os.path.join(path, fill * min(left, 80))
    assert len(windows_path(path)) == length
    return path


for fill in ("d", CJK):
    for length, fits in ((LIMIT - 19, True), (LIMIT - 18, False)):
        L = layout("", padded(length, fill))
        status, _, _, err, _ = drive(os.path.join(L, "run.exe"), "run.exe exit 7")
        check(status == (7 if fits else NOT_STARTED) and
              (fits or err.decode("utf-8").endswith("(error 206)\r\n")),
              f"limit: a folder of {length} {ascii(fill)} units: {status} {err[-40:]}")
L = layout("line")
fixed = len(expected_line(L, "run", "")) + 1 + len("exit 7 ")
for extra, fits in ((0, True), (1, False)):
    tail = "exit 7 " + "t" * (LINE_LIMIT - 1 - fixed + extra)
    status, _, _, err, _ = drive(os.path.join(L, "run.exe"), "run.exe " + tail)
    check(status == (7 if fits else NOT_STARTED),
          f"limit: a command line of {LINE_LIMIT - 1 + extra} units and its NUL: {status}")

# The job: terminating the launcher ends the interpreter, and a process it started lives on;
# also when the launcher is itself in a job that lets nothing leave it (nested jobs).
L = layout("job")
for name, options in (("alone", ()), ("inside a job", ("--job", "plain"))):
    ready = os.path.join(work, f"job-{len(os.listdir(work))}.txt")
    status, got, _, _, _ = drive(os.path.join(L, "run.exe"), f"run.exe spawn {windows_path(ready)}",
                                 ("--kill", windows_path(ready)) + options)
    check(got.get("ready") == 1 and got.get("child_ended") == 1 and
          got.get("grandchild_lives") == 1, f"job {name}: {got}")

# Ctrl+C and Ctrl+Break from a program in the launcher's own console (a console of its own):
# the event reaches it, and the launcher stays to return its exit code (10: it arrived; 11:
# accepted and delivered to no one; 12: the system refused to send it). What each Wine does with
# Ctrl+Break, measured: Wine 8 refuses to send it (error 6); Wine 10 ends every process of the
# console at once, the sender inside its call and the launcher too, no handler run (status 1,
# or 0 now and then), so the sender writes no note. Ctrl+C is delivered under both.
WINE_VERSION = os.environ.get("WINE_VERSION", "8")
ENDED_BY_WINE = {0, 1}
CTRL_ROWS = {  # (event, group): the statuses each Wine gives
    ("c", "0"): {"8": {10}, "10": {10}},
    ("c", "own"): {"8": {11}, "10": {11}},
    ("break", "0"): {"8": {12}, "10": ENDED_BY_WINE},
    ("break", "own"): {"8": {12}, "10": {11}},
}
L = layout("ctrl")
for (event, group), statuses in CTRL_ROWS.items():
    wanted = statuses[WINE_VERSION]
    note = os.path.join(work, f"ctrl-{len(os.listdir(work))}.txt")
    status, _, _, _, _ = drive(os.path.join(L, "run.exe"),
                               f"run.exe ctrl {event} {group} {windows_path(note)}",
                               ("--new-console",))
    said = (wait_for(note, 1) or b"").decode()
    check(status in wanted and (said == "") == (wanted is ENDED_BY_WINE),
          f"Ctrl+{event.upper() if event == 'c' else 'Break'} to group {group} under Wine "
          f"{WINE_VERSION}: status {status} ({said or 'no note'})")

# Pipes, through a launcher started by Wine with Python's pipes: standard input byte for byte,
# output and error apart and exact, 10 MiB each way with no deadlock.
L = layout("pipes")
env = dict(os.environ, WINE_TIMEOUT="120")
data = os.urandom(10 << 20)
r = subprocess.run([WINE, os.path.join(L, "run.exe"), "echo"], input=data, capture_output=True,
                   cwd=caller, env=env)
check(r.returncode == 0 and r.stdout == data and r.stderr == b"",
      f"pipes: 10 MiB of binary input back through the output ({r.returncode}, {len(r.stdout)})")


def pattern(n, seed):
    return bytes((i * 7 + i // 251 + seed) & 0xFF for i in range(n))


out_bytes, err_bytes = 10 << 20, (3 << 20) + 5
r = subprocess.run([WINE, os.path.join(L, "run.exe"), "spew", str(out_bytes), str(err_bytes)],
                   stdin=subprocess.DEVNULL, capture_output=True, cwd=caller, env=env)
check(r.returncode == 0 and r.stdout == pattern(out_bytes, 0) and
      r.stderr == pattern(err_bytes, 101),
      f"pipes: output and error apart and exact ({len(r.stdout)}, {len(r.stderr)})")
L = layout("pipe-fail", ("Папка 日本",), "greet", "missing")
r = subprocess.run([WINE, os.path.join(L, "greet.exe")], stdin=subprocess.DEVNULL,
                   capture_output=True, cwd=caller, env=env)
check(r.returncode == NOT_STARTED and r.stderr.decode("utf-8").startswith(
      f"greet.exe: cannot start {windows_path(L)}\\data\\bin\\node.exe: "),
      f"pipes: the failure's line in UTF-8 ({r.stderr!r})")

# The real Node.js: its arguments, the script by its full path, the caller's working directory,
# standard input, output and error through files, and its exit code.
for name, folder, stem in [("plain", ("N",), "run"), ("stem -e", ("N",), "-e"),
                           ("Cyrillic and CJK folder, blank in the stem", ("Дист 日本",), "my app")]:
    L = layout("node-" + str(len(os.listdir(work))), folder, stem, "node", io_js)
    line = f'"{windows_path(os.path.join(L, stem + ".exe"))}" 7 "a b" -e --inspect Привет'
    status, _, out, err, _ = drive(os.path.join(L, stem + ".exe"), line, stdin="ввод\n".encode())
    try:
        got = json.loads(out)
    except ValueError:
        got = {}
    check(status == 7 and got.get("argv", [None])[1:] ==
          [f"{windows_path(L)}\\data\\{stem}.js", "7", "a b", "-e", "--inspect", "Привет"] and
          got.get("cwd") == windows_path(caller) and got.get("input") == "ввод\n" and
          err == b"to standard error\n",
          f"Node.js: {name}: status {status}, {ascii(out[:200])} {ascii(err[:100])}")

# Ctrl+C to the real Node.js in its console: the launcher gives the exit code that Node.js
# gives when started directly. Node.js leaves the event to the system's default, which ends it
# with 0 under Wine 8 and with STATUS_CONTROL_C_EXIT under Wine 10, as Windows does (measured).
NODE_CTRL_C_STATUS = {"8": 0, "10": 0xC000013A}
L = layout("node-ctrl", ("C",), "run", "node", ctrl_js)
link(child_exe, os.path.join(L, "sender.exe"))
statuses = []
for program, line in ((os.path.join(L, "run.exe"), "run.exe {}"),
                      (os.path.join(L, "data", "bin", "node.exe"),
                       f'node "{windows_path(L)}\\data\\run.js" {{}}')):
    note = os.path.join(work, f"nctrl-{len(os.listdir(work))}")
    status, _, _, _, seconds = drive(program, line.format(windows_path(note)), ("--new-console",))
    ended_early = os.path.exists(note + ".started") and not os.path.exists(note + ".timeout")
    statuses.append((status, ended_early, round(seconds, 1)))
check(statuses[0][0] == statuses[1][0] == NODE_CTRL_C_STATUS[WINE_VERSION] and
      statuses[0][1] and statuses[1][1],
      f"Node.js: Ctrl+C under Wine {WINE_VERSION}, through the launcher and started directly "
      f"(status, ended early, s): {statuses}")
finish(work)

#!/usr/bin/python3
"""run.exe under Wine, end to end, with a recorder of ours where the shell looks for
bin\\node.exe: the command line, working directory and show state that reach the interpreter,
the launcher's exit status, the shell's search order, and the refused request.

usage: launcher_e2e.py RUN_EXE RECORDER_EXE STARTER_EXE WORK_DIR
"""
import os
import shutil
import sys
import time

from e2e_common import (STARTF_USESHOWWINDOW, SW_SHOWNORMAL, check, finish, fresh_dir,
                        scratch_dir, stop_prefix, wait_for, windows_path, wine)

run_exe, recorder_exe, starter_exe = (os.path.abspath(p) for p in sys.argv[1:4])
work = scratch_dir(sys.argv[4])
outside = fresh_dir(os.path.join(work, "outside"))  # the working directory of every start
names = ["run.exe", "start.exe", "my.tool.exe", "my app.exe"]


def layout(folder, interpreter_in=("bin",)):
    fresh_dir(os.path.join(folder, "data"))
    for name in names:
        shutil.copy(run_exe, os.path.join(folder, name))
    for place in interpreter_in:
        os.makedirs(os.path.join(folder, place), exist_ok=True)
        shutil.copy(recorder_exe, os.path.join(folder, place, "node.exe"))
    return folder


def record_path(folder):
    return os.path.join(folder, "record.bin")


def clear(folder):
    if os.path.exists(record_path(folder)):
        os.remove(record_path(folder))


def read_record(data):
    module, line, cwd, flags, show = data.split(b"\0")[:5]
    return module, line, cwd, int(flags), int(show)


def parameters_of(line):
    """The shell starts the interpreter as its program name, one blank, then the parameters."""
    if line.startswith(b'"'):
        end = line.index(b'"', 1) + 1
    else:
        end = line.find(b" ") if b" " in line else len(line)
    rest = line[end:]
    return rest[1:] if rest.startswith(b" ") else rest


def start(folder, exe, line, show=None, display="null"):
    """Starts folder\\exe with exactly the command line `line` (bytes); its exit status."""
    args = [starter_exe, windows_path(os.path.join(folder, exe)), line.hex()]
    if show is not None:
        args.append(str(show))
    return wine(args, outside, display=display)


L = layout(os.path.join(work, "L"))
Lwin = windows_path(L).encode()
recorder_dir = os.path.join(L, "bin")
high = bytes(range(0x80, 0x100))

# (launcher, command line, parameters the interpreter must receive)
cases = [
    ("run.exe", b'"' + Lwin + b'\\run.exe"', b"run.js"),
    ("run.exe", b"run.exe   ", b"run.js"),
    ("run.exe", b'run.exe  --verbose "my file.txt"', b'run.js --verbose "my file.txt"'),
    ("run.exe", b'"run.exe"abc  def', b"run.js abc  def"),
    ("run.exe", b'"run.exe a b', b"run.js"),
    ("run.exe", b"run.exe\tA\tB \t", b"run.js A\tB \t"),
    ("run.exe", b"run.exe\x01\x1f\r\n z", b"run.js z"),
    ("run.exe", b"r\xe9\xff.exe " + high, b"run.js " + high),
    ("run.exe", b'run.exe "a""b" \\"c\\', b'run.js "a""b" \\"c\\'),
    ("start.exe", b"start.exe one", b"start.js one"),
    ("my.tool.exe", b'"' + Lwin + b'\\my.tool.exe"', b"my.tool.js"),
    ("my app.exe", b'"' + Lwin + b'\\my app.exe" x "y z"', b'"my app.js" x "y z"'),
]


def short(data, limit=60):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + f"...({len(data)} bytes)"


def expect_started(exe, line, parameters, show=None):
    """Starts the launcher once and compares what the recorder saw with what it must see."""
    clear(recorder_dir)
    status, _ = start(L, exe, line, show)
    data = wait_for(record_path(recorder_dir), 20 if status == 1 else 0.5)
    label = f"{exe} as {short(line)}" + ("" if show is None else " minimized")
    if data is None:
        return check(False, f"{label}: exit status {status}, the interpreter did not start")
    module, got_line, cwd, flags, got_show = read_record(data)
    wrong = [f"{name} {got!r}" for name, got, want in [
        ("exit status", status, 1),
        ("parameters", parameters_of(got_line), parameters),
        ("working directory", cwd, Lwin + b"\\data"),
        ("show state", (flags & STARTF_USESHOWWINDOW, got_show), (1, SW_SHOWNORMAL)),
        ("interpreter", module, Lwin + b"\\bin\\node.exe"),
    ] if got != want]
    return check(not wrong, f"{label}: " + ("; ".join(wrong) if wrong else "as composed"))


for exe, line, parameters in cases:
    expect_started(exe, line, parameters)
# Started from a shortcut set to minimized, say: the interpreter is still shown normally.
SW_SHOWMINNOACTIVE = 7
for exe, line, parameters in (cases[0], cases[3], cases[-1]):
    expect_started(exe, line, parameters, show=SW_SHOWMINNOACTIVE)


# The show state does reach a program that is started directly, by either way of starting.
shutil.copy(recorder_exe, os.path.join(L, "direct.exe"))
start(L, "direct.exe", b"direct.exe", show=SW_SHOWMINNOACTIVE)
data = wait_for(record_path(L))
check(data is not None and read_record(data)[3:] == (STARTF_USESHOWWINDOW, SW_SHOWMINNOACTIVE),
      "a minimized start reaches a program started directly")
clear(L)
wine(["start", "/min", "/wait", "/unix", os.path.join(L, "direct.exe")], outside)
data = wait_for(record_path(L))
check(data is not None and read_record(data)[4] != SW_SHOWNORMAL,
      "start /min reaches a program started directly")
# The launcher does not pass it on.
clear(recorder_dir)
status, _ = wine(["start", "/min", "/wait", "/unix", os.path.join(L, "run.exe"), "x"], outside)
data = wait_for(record_path(recorder_dir))
check(status == 1 and data is not None and read_record(data)[4] == SW_SHOWNORMAL,
      f"start /min run.exe: exit status 1 ({status}), interpreter shown normally")

# Over the limit: nothing is started, exit status 0.
clear(recorder_dir)
status, _ = start(L, "run.exe", b"run.exe " + b"t" * 300)
time.sleep(0.5)
check(status == 0 and not os.path.exists(record_path(recorder_dir)),
      f"a tail too long: exit status 0 ({status}), nothing started")

# Where the shell finds bin\node.exe, in its order: beside the launcher, in data, then in the
# launcher's working directory.
S = layout(os.path.join(work, "S"), interpreter_in=("bin", os.path.join("data", "bin")))
os.makedirs(os.path.join(outside, "bin"), exist_ok=True)
shutil.copy(recorder_exe, os.path.join(outside, "bin", "node.exe"))
places = [os.path.join(S, "bin"), os.path.join(S, "data", "bin"), os.path.join(outside, "bin")]
for i, place in enumerate(places):
    status, _ = start(S, "run.exe", b"run.exe")
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and not any(os.path.exists(record_path(p)) for p in places):
        time.sleep(0.02)
    time.sleep(0.1)  # room for a second start, which would be a fault
    started = [p for p in places if os.path.exists(record_path(p))]
    check(status == 1 and started == [place], f"search step {i + 1}: the shell takes "
          f"{os.path.relpath(place, work)}\\node.exe ({[os.path.relpath(p, work) for p in started]})")
    os.remove(os.path.join(place, "node.exe"))
    clear(place)
shutil.rmtree(os.path.join(outside, "bin"))

# No interpreter anywhere: the shell refuses, exit status 0, at once. Its error box would block
# under a graphics driver, so this runs in the prefix without one.
N = layout(os.path.join(work, "N"), interpreter_in=())
status, seconds = start(N, "run.exe", b"run.exe x", display="none")
if not check(status == 0 and seconds < 30,
             f"no interpreter: exit status 0 ({status}) after {seconds:.1f} s"):
    stop_prefix("none")
finish(work)

#!/usr/bin/python3
"""run.exe under Wine, end to end, in the ANSI code page of one locale: one table of rows, each
a launcher folder of its own with the parts of a distribution, started with an exact UTF-16
command line from a caller's current folder. The interpreter at data\\bin\\node.exe is a
recorder of ours (its path, command line, working directory, show state and code page) or the
real Node.js (its process.argv and process.cwd()). Decoys wait where the shell would look when a
part is missing: a recorder at bin\\node.exe (and data\\bin\\node.exe) in the caller's current
folder, and the scripts there.

usage: launcher_e2e.py CODE_PAGE LOCALES RUN_EXE RECORDER_EXE STARTER_EXE NODE_EXE SCRIPT_JS
                       WORK_DIR
"""
import json
import os
import pwd
import shutil
import sys
import time
from dataclasses import dataclass, field

from e2e_common import check, finish, link, scratch_dir, stop_prefix, wait_for, windows_path, wine
from tail_rows import TAIL_ROWS

LOCALES = {1252: "en_US.UTF-8", 1251: "ru_RU.UTF-8", 932: "ja_JP.UTF-8"}
STARTF_USESHOWWINDOW = 0x1
SW_SHOWNORMAL, SW_SHOWMINNOACTIVE = 1, 7
LIMIT = 260  # code units of each of the launcher's buffers, the NUL included
CJK = "日"

page = int(sys.argv[1])
locales = os.path.abspath(sys.argv[2])
run_exe, recorder_exe, starter_exe, node_exe, script_js = map(os.path.abspath, sys.argv[3:8])
work = scratch_dir(sys.argv[8])
if not os.path.isfile(os.path.join(locales, LOCALES[page], "LC_CTYPE")):
    sys.exit(f"no locale {LOCALES[page]} in {locales}: run scripts/setup")
locale = {"LOCPATH": locales, "LC_ALL": LOCALES[page]}


def node_arch(path):
    """process.arch of the Node.js whose PE image is at path, from its machine field."""
    with open(path, "rb") as f:
        image = f.read(4096)
    header = int.from_bytes(image[0x3C:0x40], "little")
    machine = int.from_bytes(image[header + 4:header + 6], "little")
    return {0x14C: "ia32", 0x8664: "x64"}[machine]


NODE_ARCH = node_arch(node_exe)


@dataclass
class Pad:
    """A launcher folder whose Windows path is `length` code units long, in components of
    `fill` short enough for a Linux file name (255 bytes)."""
    length: int
    fill: str = "d"


@dataclass
class Row:
    name: str
    # The command line; "{exe}" stands for the launcher's Windows path. A callable gets the
    # launcher folder's Windows path.
    line: object
    # What the interpreter receives behind its own name (a callable: of the folder's path);
    # None: nothing may start, and the exit status is 0.
    parameters: object = None
    folder: object = ("L",)
    stem: str = "run"
    data: str = "folder"  # "folder", "missing" or "file"
    # At data\\bin\\node.exe: "recorder", "node", "missing", "folder" or a fixture of
    # NOT_PROGRAMS; "old" and "old node": nothing there, the recorder or the real Node.js at
    # bin\\node.exe beside the launcher.
    interpreter: str = "recorder"
    argv: list = None  # with the real Node.js: the script's own arguments
    show: int = None  # the show state the starter asks for
    program: str = "launcher"  # "recorder": the recorder itself, started directly (a control)
    via: str = "starter"  # "start": Wine's start /min /wait /unix, with `args`
    args: list = field(default_factory=list)
    seen_show: object = (STARTF_USESHOWWINDOW, SW_SHOWNORMAL)  # or a test of (flags, show)
    caller: str = "outside"  # the current folder it is started from: a key of CALLERS
    pages: tuple = (1252, 1251, 932)  # the code pages the row runs in
    # Recorders planted at these paths, relative to the folder that holds the launcher folder:
    # none may start.
    planted: tuple = ()
    beside: bool = False  # a recorder at bin\node.exe beside a complete distribution

    def starts(self):
        return self.parameters is not None or self.argv is not None


def fill_tail(folder, extra=0, unit="t"):
    """The tail that fills the first buffer behind a folder (its path's length) and "run.js ",
    with `extra` units more; it ends with a quote and a letter, which go in like any other."""
    return unit * (LIMIT - folder - 1 - len("run.js ") - 1 - 2 + extra) + '"q'


# Files at data\\bin\\node.exe that are no program. None may begin as Windows' or Unix's
# programs do: Wine runs an ELF file or a "#!" script as a Unix program.
NOT_PROGRAMS = {
    "text": b"not a program\n",
    "empty": b"",
    "batch": b"@echo off\r\necho started > started.txt\r\n",
}
for fixture, content in NOT_PROGRAMS.items():
    check(not content.startswith((b"MZ", b"\x7fELF", b"#!")),
          f"fixture {fixture} begins like no program")

# What Wine's shell makes of %NAME% in a request, for a 32-bit program: a launcher folder named
# so would send it to these folders' data\bin\node.exe, where a recorder waits.
HOME = "users/" + pwd.getpwuid(os.getuid()).pw_name
EXPANDED = {"%OS%": "Windows_NT", "50%OS%off": "50Windows_NToff",
            "%PROCESSOR_ARCHITECTURE%": "x86", "%HOMEPATH%": HOME}

# Stems the interpreter would take for its own options, and code in a name.
EVAL = "--eval=require('fs').writeFileSync('pwned.txt',JSON.stringify(process.argv));Math"
EVAL_BLANK = "--eval=require('fs').writeFileSync('pwned.txt','x') x"

ROWS = [
    # The tail rules and the request, as in any code page (the rows the console launcher's
    # table shares).
    *[Row(name, line, "run.js" + (" " + tail if tail else "")) for name, line, tail in TAIL_ROWS],
    Row("another name", "start.exe one", "start.js one", stem="start"),
    Row("two dots", '"{exe}"', "my.tool.js", stem="my.tool"),
    Row("blank in the stem", '"{exe}" x "y z"', '"my app.js" x "y z"', stem="my app"),
    # Started minimized, the interpreter is still shown normally; the show state does reach a
    # program that is started directly, by either way of starting.
    Row("minimized, quoted path", '"{exe}"', "run.js", show=SW_SHOWMINNOACTIVE),
    Row("minimized, text behind the quote", '"run.exe"abc  def', "run.js abc  def",
        show=SW_SHOWMINNOACTIVE),
    Row("minimized, blank in the stem", '"{exe}" x "y z"', '"my app.js" x "y z"', stem="my app",
        show=SW_SHOWMINNOACTIVE),
    Row("control: the recorder minimized", "direct.exe x", "x", stem="direct", program="recorder",
        show=SW_SHOWMINNOACTIVE, seen_show=(STARTF_USESHOWWINDOW, SW_SHOWMINNOACTIVE)),
    Row("control: start /min the recorder", None, "x", stem="direct", program="recorder",
        via="start", args=["x"], seen_show=lambda flags, show: show != SW_SHOWNORMAL),
    Row("start /min run.exe", None, "run.js x", via="start", args=["x"]),

    # Text outside the code page, and look-alikes of syntax, arrive as they were sent.
    Row("Cyrillic folder and tail", '"{exe}" Привет мир', "run.js Привет мир", folder=("Папка",)),
    Row("Latin, Cyrillic, CJK and Hangul folder", "run.exe 日本 한국어 ü", "run.js 日本 한국어 ü",
        folder=("dé_Д_日_한",)),
    Row("emoji outside the BMP", '"{exe}" 😀 x', "😀.js 😀 x", folder=("😀📁",), stem="😀"),
    Row("yen and won, a stem whose 932 trail byte is a backslash", "表.exe C:¥Windows ₩100",
        "表.js C:¥Windows ₩100", folder=("C¥Windows ₩",), stem="表"),
    Row("katakana stem with a 0x5C trail byte", '"{exe}" ソフト', "ソフト.js ソフト", stem="ソフト"),
    Row("fullwidth quote behind the closing quote", '"{exe}"\uff02x\uff02', "run.js \uff02x\uff02"),
    Row("fullwidth quote opening the name", "\uff02run.exe\uff02 a", "run.js a"),
    Row("fullwidth backslash", 'run.exe C:\uff3cWindows\uff3c \uff3c"x\uff3c"',
        'run.js C:\uff3cWindows\uff3c \uff3c"x\uff3c"'),
    Row("ideographic space inside the name", "run.exe\u3000x y", "run.js y"),
    Row("mixed scripts", "run.exe Hello Привет 日本語 한국어 Ελληνικά עברית",
        "run.js Hello Привет 日本語 한국어 Ελληνικά עברית"),
    Row("120 CJK characters in two folders", '"{exe}" 日本', "run.js 日本",
        folder=(CJK * 60, "本" * 60)),
    Row("unclosed quote in a Cyrillic folder", '"{exe} Привет', "run.js", folder=("Папка",)),

    # Bad input stays harmless.
    Row("control characters", "run.exe \x7f\x01\x02\x1b[0m\x1f\r\n\x85\x9f",
        "run.js \x7f\x01\x02\x1b[0m\x1f\r\n\x85\x9f"),
    Row("tail of 32,000 units", "run.exe " + CJK * 32000),

    # The buffers, counted in code units whatever the characters. The longest launcher folder
    # has 241: with "\\data\\bin\\node.exe" and the NUL it fills 260, as far as the shell
    # reaches.
    Row("interpreter path of 259 units", "run.exe", "run.js", folder=Pad(241)),
    Row("interpreter path of 259 CJK units", "run.exe", "run.js", folder=Pad(241, CJK)),
    Row("interpreter path of 260 units", "run.exe", folder=Pad(242)),
    Row("interpreter path of 260 CJK units", "run.exe", folder=Pad(242, CJK)),
    Row("module path of 259 units", "abcdefghijklm.exe", "abcdefghijklm.js", folder=Pad(241),
        stem="abcdefghijklm"),
    Row("module path of 259 units, tail one unit too long", "abcdefghijklm.exe x",
        folder=Pad(241), stem="abcdefghijklm"),
    Row("tail that fills the first buffer", lambda L: "run.exe " + fill_tail(len(L)),
        lambda L: "run.js " + fill_tail(len(L)), folder=Pad(200)),
    Row("tail one unit too long", lambda L: "run.exe " + fill_tail(len(L), 1), folder=Pad(200)),
    Row("CJK tail that fills the first buffer behind a CJK folder",
        lambda L: "run.exe " + fill_tail(len(L), 0, CJK),
        lambda L: "run.js " + fill_tail(len(L), 0, CJK), folder=Pad(200, CJK)),
    Row("CJK tail one unit too long", lambda L: "run.exe " + fill_tail(len(L), 1, CJK),
        folder=Pad(200, CJK)),
    Row("dash stem, tail that fills the first buffer", lambda L: "-e.exe " + fill_tail(len(L), -1),
        lambda L: ".\\-e.js " + fill_tail(len(L), -1), folder=Pad(200), stem="-e"),
    Row("dash stem, tail one unit too long", lambda L: "-e.exe " + fill_tail(len(L)),
        folder=Pad(200), stem="-e"),

    # Started from other folders, each with decoys where a shell could look: the
    # distribution's interpreter runs.
    Row("from a folder with bin\\ and data\\bin\\ decoys", '"{exe}" x', "run.js x",
        caller="elsewhere"),
    Row("from the launcher's own folder", '"{exe}" x', "run.js x", caller="own"),
    Row("from the data folder", '"{exe}" x', "run.js x", caller="data"),

    # Stems the interpreter would take for options run their own script, the tail exact; no
    # code in a name runs.
    Row("dash stem", "-e.exe x", ".\\-e.js x", stem="-e"),
    Row("quoted dash stem", '"{exe}" x', '".\\-a b.js" x', stem="-a b"),
    Row("Node.js: stem -e", '"{exe}" -e "1" x', stem="-e", interpreter="node",
        argv=["-e", "1", "x"]),
    Row("Node.js: stem --", '"{exe}" -- --inspect', stem="--", interpreter="node",
        argv=["--", "--inspect"]),
    Row("Node.js: stem --inspect", '"{exe}" a "b c"', stem="--inspect", interpreter="node",
        argv=["a", "b c"]),
    Row("Node.js: an --eval= stem with code", '"{exe}" --eval=x y', stem=EVAL,
        interpreter="node", argv=["--eval=x", "y"]),
    Row("Node.js: an --eval= stem with code and a blank", '"{exe}" -p', stem=EVAL_BLANK,
        interpreter="node", argv=["-p"], pages=(1252,)),

    # Names that Windows' installer detection would elevate without the manifest start like
    # any other.
    *[Row(f"Node.js: named {stem}.exe", '"{exe}" x', stem=stem, interpreter="node",
          argv=["x"], pages=(1252,)) for stem in ("setup", "install", "update", "patch")],

    # Rows marked "new" fail on the launcher that asked for the relative bin\node.exe (under
    # Wine 8); the others guard what held before.
    # New: a program at bin\node.exe beside the launcher, where Wine 8's shell looked first for
    # the relative name, never runs: the distribution's interpreter does.
    Row("beside a bin\\node.exe next to the launcher", '"{exe}" x', "run.js x", beside=True),
    Row("Node.js: beside a bin\\node.exe next to the launcher", '"{exe}" x', interpreter="node",
        argv=["x"], beside=True, pages=(1252,)),
    # New: a launcher folder that the environment would change launches nothing, neither the
    # caller's programs nor those where the expanded folder lies; exit status 0.
    *[Row(f"folder {folder}", '"{exe}" x', folder=(folder,),
          planted=(expanded + "/data/bin/node.exe",)) for folder, expanded in EXPANDED.items()],
    Row("folder %OS%, nothing where it expands to", '"{exe}" x', folder=("%OS%",)),
    # Guard: a "%" that names no variable is text.
    Row("folder 50%off", '"{exe}" x', "run.js x", folder=("50%off",)),
    # Guard: no blank in the folder lets the shell take a prefix of the path for the program.
    Row("no data\\bin\\node.exe in a folder with a blank, a program at its prefix", '"{exe}" x',
        folder=("My Product",), interpreter="missing", planted=("My.exe", "My")),

    # Guards, missing parts: the shell refuses, nothing runs, neither the decoys nor anything
    # else; exit status 0.
    Row("no data folder", "run.exe x", data="missing"),
    Row("no data\\bin\\node.exe", "run.exe x", interpreter="missing"),
    Row("no data\\bin\\node.exe, from a folder with decoys", '"{exe}" x', interpreter="missing",
        caller="elsewhere"),
    Row("only bin\\node.exe beside the launcher, where the shell does not look", "run.exe x",
        interpreter="old"),
    Row("only the real Node.js beside the launcher", "run.exe x", interpreter="old node"),
    Row("data is a file", "run.exe x", data="file"),
    Row("data\\bin\\node.exe is a folder", "run.exe x", interpreter="folder"),
    Row("no data\\bin\\node.exe beside a Cyrillic and CJK folder", '"{exe}" x',
        folder=("Папка 日本",), interpreter="missing"),
    Row("no data folder beside a Cyrillic and CJK folder", '"{exe}" x',
        folder=("Папка 日本",), data="missing"),
    # The parts are there, but the shell cannot start the interpreter: it refuses, exit 0.
    *[Row(f"data\\bin\\node.exe is no program ({fixture})", "run.exe x", interpreter=fixture)
      for fixture in NOT_PROGRAMS],

    # The real Node.js in a folder of Cyrillic and CJK characters runs its own data\run.js.
    Row("Node.js: arguments of any script", '"{exe}" a\uff02 --evil \uff02b "Привет мир" 日本 😀 C:¥',
        folder=("Дистрибутив 日本",), interpreter="node",
        argv=["a\uff02", "--evil", "\uff02b", "Привет мир", "日本", "😀", "C:¥"]),
    Row("Node.js: a CJK stem, no tail", '"{exe}"', folder=("Дист 日本",), stem="表",
        interpreter="node", argv=[]),
    Row("Node.js: a blank in the stem", '"my app.exe"x  "y"', folder=("Папка",), stem="my app",
        interpreter="node", argv=["x", "y"]),
    Row("Node.js: a quoted argument", 'run.exe  --verbose "my file.txt" café', interpreter="node",
        argv=["--verbose", "my file.txt", "café"]),
]


def unix_folder(base, folder):
    """The launcher folder of a row, made under base."""
    if isinstance(folder, Pad):
        path = base
        while len(windows_path(path)) < folder.length:
            left = folder.length - len(windows_path(path)) - 1
            assert left > 0, "no room for one more component"
            path = os.path.join(path, folder.fill * min(left, 100 if folder.fill == "d" else 80))
        assert len(windows_path(path)) == folder.length
    else:
        path = os.path.join(base, *folder)
    os.makedirs(path)
    return path


# The callers' current folders, the same for every start, with their decoys: a recorder at
# bin\\node.exe (and, elsewhere, at data\\bin\\node.exe too), and the scripts the real Node.js
# would run there. Only those: another one could stand in for a program that Wine itself starts
# from there (start.js for "wine start").
outside = os.path.join(work, "outside")
elsewhere = os.path.join(work, "elsewhere")
link(recorder_exe, os.path.join(outside, "bin", "node.exe"))
link(recorder_exe, os.path.join(elsewhere, "bin", "node.exe"))
link(recorder_exe, os.path.join(elsewhere, "data", "bin", "node.exe"))
for stem in {row.stem for row in ROWS if row.interpreter == "node"}:
    shutil.copy(script_js, os.path.join(outside, stem + ".js"))
    shutil.copy(script_js, os.path.join(elsewhere, stem + ".js"))
    shutil.copy(script_js, os.path.join(elsewhere, "data", stem + ".js"))
CALLERS = {"outside": lambda L: outside, "elsewhere": lambda L: elsewhere, "own": lambda L: L,
           "data": lambda L: os.path.join(L, "data")}


def layout(row, base):
    """The row's launcher folder; (its Unix path, the places whose files would be a fault)."""
    L = unix_folder(base, row.folder)
    link(run_exe if row.program == "launcher" else recorder_exe, os.path.join(L, row.stem + ".exe"))
    data = os.path.join(L, "data")
    interpreter = os.path.join(data, "bin", "node.exe")
    if row.data == "folder":
        os.makedirs(data)
        shutil.copy(script_js, os.path.join(data, row.stem + ".js"))
        if row.interpreter in ("recorder", "node"):
            link(recorder_exe if row.interpreter == "recorder" else node_exe, interpreter)
        elif row.interpreter == "folder":
            os.makedirs(interpreter)
        elif row.interpreter in NOT_PROGRAMS:
            os.makedirs(os.path.dirname(interpreter))
            with open(interpreter, "wb") as f:
                f.write(NOT_PROGRAMS[row.interpreter])
    elif row.data == "file":
        with open(data, "w") as f:
            f.write("not a folder")
    if row.interpreter.startswith("old") or row.beside:
        link(node_exe if row.interpreter == "old node" else recorder_exe,
             os.path.join(L, "bin", "node.exe"))
    decoys = [os.path.join(outside, "bin", "record.bin"),
              os.path.join(elsewhere, "bin", "record.bin"),
              os.path.join(elsewhere, "data", "bin", "record.bin"),
              os.path.join(L, "bin", "record.bin")]
    for planted in row.planted:
        link(recorder_exe, os.path.join(base, planted))
        decoys.append(os.path.join(base, os.path.dirname(planted), "record.bin"))
    # Whatever the interpreter, no script of a caller's folder, and no code in a name, runs.
    decoys += [os.path.join(folder, name) for folder in (outside, elsewhere,
                                                         os.path.join(elsewhere, "data"))
               for name in (row.stem + ".json", "pwned.txt", "started.txt")]
    decoys += [os.path.join(data, name) for name in ("pwned.txt", "started.txt")]
    # Where the row expects nothing, its own interpreter must not start either.
    if not row.starts() or row.interpreter != "recorder" or row.program == "recorder":
        decoys.append(os.path.join(data, "bin", "record.bin"))
    if not row.starts() or row.interpreter != "node":
        decoys.append(os.path.join(data, row.stem + ".json"))
    return L, decoys


def start(row, L, index):
    """Starts the row's program from its caller's folder; (exit status, seconds). Where nothing
    may start, in the prefix without a graphics driver: no error box can block there."""
    program = os.path.join(L, row.stem + ".exe")
    caller = CALLERS[row.caller](L)
    if row.via == "start":
        return wine(["start", "/min", "/wait", "/unix", program] + row.args, caller, env=locale)
    exe = windows_path(program)
    line = row.line(windows_path(L)) if callable(row.line) else row.line.replace("{exe}", exe)
    line_file = os.path.join(work, f"{index}.line")
    with open(line_file, "wb") as f:
        f.write((exe + "\0" + line).encode("utf-16-le", "surrogatepass"))
    args = [starter_exe, windows_path(line_file)] + ([] if row.show is None else [str(row.show)])
    return wine(args, caller, display="null" if row.starts() else "none", env=locale)


def read_record(data):
    """module, command line, working directory, flags, show state, code page."""
    fields = data.decode("utf-8", "surrogatepass").split("\0")
    return fields[:3] + [int(n) for n in fields[3:6]]


def parameters_of(line):
    """The shell starts the interpreter as its program name, one blank, then the parameters."""
    if line.startswith('"'):
        end = line.index('"', 1) + 1
    else:
        end = line.find(" ") if " " in line else len(line)
    rest = line[end:]
    return rest[1:] if rest.startswith(" ") else rest


def short(text, limit=50):
    text = ascii(text)
    return text if len(text) <= limit else text[:limit] + f"...({len(text)} chars)"


def expect(row, index):
    base = os.path.join(work, str(index))
    L, decoys = layout(row, base)
    Lwin = windows_path(L)
    status, seconds = start(row, L, index)
    label = f"{LOCALES[page]} {row.name}"
    wrong = []
    if row.argv is not None:  # the real Node.js
        report = wait_for(os.path.join(L, "data", row.stem + ".json"), 60 if status == 1 else 0.5)
        if report is None:
            wrong.append(f"exit status {status}, {row.stem}.js did not run")
        else:
            report = json.loads(report)
            wrong += [f"{name} {ascii(got)}" for name, got, want in [
                ("exit status", status, 1),
                ("script", report["argv"][1], Lwin + "\\data\\" + row.stem + ".js"),
                ("arguments", report["argv"][2:], row.argv),
                ("working directory", report["cwd"], Lwin + "\\data"),
                ("architecture", report.get("arch"), NODE_ARCH),
            ] if got != want]
    elif row.parameters is not None:
        where = L if row.program == "recorder" else os.path.join(L, "data", "bin")
        record = wait_for(os.path.join(where, "record.bin"), 20)
        if record is None:
            wrong.append(f"exit status {status}, the interpreter did not start")
        else:
            module, line, cwd, flags, show, code_page = read_record(record)
            parameters = row.parameters(Lwin) if callable(row.parameters) else row.parameters
            shown = (flags & STARTF_USESHOWWINDOW, show)
            if not (row.seen_show(*shown) if callable(row.seen_show) else shown == row.seen_show):
                wrong.append(f"show state {shown}")
            wrong += [f"{name} {short(got)}" for name, got, want in [
                ("exit status", status, 0 if row.program == "recorder" else 1),
                ("parameters", parameters_of(line), parameters),
                ("code page", code_page, page),
            ] + ([] if row.program == "recorder" else [
                ("working directory", cwd, Lwin + "\\data"),
                ("interpreter", module, Lwin + "\\data\\bin\\node.exe"),
            ]) if got != want]
    else:
        time.sleep(0.5)  # room for an interpreter that should not start
        if status != 0:
            wrong.append(f"exit status {status}")
        if seconds >= 30:
            wrong.append(f"took {seconds:.1f} s")
            stop_prefix("none")
    time.sleep(0.1)  # room for a second start, which would be a fault
    started = [os.path.relpath(p, work) for p in decoys if os.path.exists(p)]
    if started:
        wrong.append(f"started {started}")
    for p in decoys:
        if os.path.exists(p):
            os.remove(p)
    check(not wrong, f"{label}: " + ("; ".join(wrong) if wrong else "as sent"))


for index, row in enumerate(ROWS):
    if page in row.pages:
        expect(row, index)
finish(work)

#!/usr/bin/python3
"""The benchmark table: reads what the benchmark programs printed (OUTDIR/*.out), the
instruction counts (OUTDIR/pure.json) and the binaries' sizes, prints the table and writes it
with its notes as Markdown.

usage: report.py OUTDIR WIN32_BUILD_DIR MARKDOWN
"""
import datetime
import json
import os
import platform
import statistics
import subprocess
import sys


def read_outputs(folder):
    samples, checks, values, failed = {}, {}, {}, {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".status"):
            with open(os.path.join(folder, name)) as f:
                code = f.read().strip()
            if code != "0":
                failed[name[:-7]] = code
        if not name.endswith(".out"):
            continue
        path = os.path.join(folder, name)
        with open(path) as f:
            for line in f:
                words = line.split()
                if len(words) >= 2 and words[0] == "samples":
                    samples[words[1]] = [float(w) for w in words[2:]]
                elif len(words) == 3 and words[0] == "check":
                    checks[words[1]] = words[2] == "1"
                elif len(words) == 3 and words[0] == "value":
                    values[words[1]] = float(words[2])
                elif words[:2] == ["wineserver", "CPUs"]:
                    values[name[:-4] + ".server"] = " ".join(words[2:])
    return samples, checks, values, failed


def quartiles(xs):
    q = statistics.quantiles(xs, n=4, method="inclusive")
    return q[0], q[2]


def duration(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def fit(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx if sxx else 0.0
    intercept = my - slope * mx
    worst = max(abs(y - (slope * x + intercept)) for x, y in zip(xs, ys))
    return slope, intercept, worst


class Table:
    def __init__(self, samples, checks, failed):
        self.samples, self.checks, self.failed = samples, checks, failed
        self.rows = []
        self.misses = []

    def unmeasured(self, group, keys, checks):
        code = self.failed.get(group)
        if code == "not built":
            return "the benchmark program was not built"
        if code:
            return f"the benchmark program ended with status {code}"
        missing = [k for k in keys if not self.samples.get(k)]
        if missing:
            return "no samples of " + ", ".join(missing)
        prefixes = tuple(c + "." for c in ([checks] if isinstance(checks, str) else checks))
        bad = [k for k, ok in self.checks.items() if k.startswith(prefixes) and not ok]
        if bad:
            return "failed checks: " + ", ".join(bad)
        return None

    def timing(self, label, group, ours, base, target, higher_is_better=False, reference=False,
               figure=duration, checks=None):
        why = self.unmeasured(group, [ours, base], checks or group)
        if why:
            self.rows.append([label, "—", "—", "not measured", target, why])
            self.misses.append(label)
            return
        a, b = self.samples[ours], self.samples[base]
        pairs = [(y / x) if higher_is_better else (x / y) for x, y in zip(a, b)]
        ratio = statistics.median(pairs)
        low, high = quartiles(pairs)
        cell = f"{ratio:.3f}× ({low:.2f}–{high:.2f})"
        if reference:
            holds = "reference"
        else:
            limit = float(target.strip("≤≥× "))
            ok = ratio >= limit if higher_is_better else ratio <= limit
            holds = "yes" if ok else "**no**"
            if not ok:
                self.misses.append(label)
        self.rows.append([label, figure(statistics.median(a)), figure(statistics.median(b)), cell,
                          target, holds])

    def size(self, label, path, limit):
        if not os.path.exists(path):
            self.rows.append([label, "—", "—", "not measured", f"≤ {limit // 1024} KiB",
                              f"{os.path.basename(path)} was not built"])
            self.misses.append(label)
            return
        n = os.path.getsize(path)
        ok = n <= limit
        if not ok:
            self.misses.append(label)
        self.rows.append([label, f"{n} bytes ({n / 1024:.1f} KiB)", "—", f"{n / limit:.2f} of the limit",
                          f"≤ {limit // 1024} KiB", "yes" if ok else "**no**"])

    def markdown(self):
        head = ["case", "ours", "baseline (plain C, same run)", "ratio (quartiles)", "target",
                "holds"]
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        return "\n".join(lines)


def machine():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    try:
        wine = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                              timeout=30).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        wine = "wine (version unknown)"
    load = os.getloadavg()[0]
    cpus = f"{os.cpu_count()} CPUs"
    usable = len(os.sched_getaffinity(0))
    if usable != os.cpu_count():
        cpus += f" ({usable} of them open to the run)"
    return (f"{cpu}, {cpus}, {platform.system()} {platform.release()}, {wine}, "
            f"load average {load:.1f} at the end of the run")


def pure_table(path):
    if not os.path.exists(path):
        return "(no instruction counts: callgrind did not run)\n", False
    with open(path) as f:
        cases = json.load(f)
    lines = ["| function | input size | instructions per call | fit | largest deviation |",
             "|---|---|---|---|---|"]
    linear = True
    for c in cases:
        slope, intercept, worst = fit(c["points"])
        top = max(p[1] for p in c["points"])
        sizes = ", ".join(f"{p[0]:g}" for p in c["points"])
        counts = ", ".join(f"{p[1]:.0f}" for p in c["points"])
        # Linear: no point further from the line than 2 % of the largest count, or 16
        # instructions, whichever is more.
        ok = worst <= max(0.02 * top, 16)
        linear = linear and ok
        lines.append(f"| `{c['function']}` | {c['unit']}: {sizes} | {counts} | "
                     f"{slope:.3f} × size + {intercept:.0f} | {worst:.0f}"
                     f"{'' if ok else ' (**not linear**)'} |")
    return "\n".join(lines) + "\n", linear


def main():
    folder, win32, target = sys.argv[1], sys.argv[2], sys.argv[3]
    samples, checks, values, failed = read_outputs(folder)
    # The commit whose run.exe the launch case compares with, as scripts/bench wrote it.
    old_path = os.path.join(folder, "old_launcher")
    old_commit = open(old_path).read().strip()[:12] if os.path.exists(old_path) else "unknown"
    # The earlier module's sha256, when the run measured one.
    module_path = os.path.join(folder, "old_module")
    old_module = ("tovrel.dll sha256 " + open(module_path).read().strip()[:12]
                  if os.path.exists(module_path) else "unknown")
    t = Table(samples, checks, failed)
    t.timing("unlisted message through the subclassed window, same thread, 32 numbers listed",
             "window", "window.ours_unlisted", "window.c_chain", "≤ 1.05×")
    t.timing("(reference) the C chaining subclass against the bare window", "window",
             "window.c_chain", "window.bare", "—", reference=True)
    t.timing("(reference) an unlisted message whose low six bits a listed number shares",
             "window", "window.ours_shared", "window.c_chain", "—", reference=True)
    for group, runtime in (("window", "PUC"), ("window_luajit", "LuaJIT")):
        t.timing(f"listed message with an empty Lua handler, same thread, against the C handler "
                 f"({runtime})", group, f"{group}.ours_listed", f"{group}.c_call", "≤ 1.25×")
        t.timing(f"Lua handler against the floor ({runtime})", group, f"{group}.ours_listed",
                 f"{group}.floor", "≤ 1.08×")
        t.timing(f"(reference) the floor against the C handler ({runtime})", group,
                 f"{group}.floor", f"{group}.c_call", "—", reference=True)
    t.timing("the 32nd listed number against the 1st", "window", "window.ours_listed",
             "window.ours_first", "≤ 1.02×")
    t.timing("(reference) the 32nd listed number against the 1st (LuaJIT)", "window_luajit",
             "window_luajit.ours_listed", "window_luajit.ours_first", "—", reference=True)
    # An earlier build of the module, where the run measured it in the same rounds as ours
    # (TOVREL_BENCH_OLD_MODULE): ours against it, and its own rows against the same baselines.
    if samples.get("window.previous_listed"):
        for group, runtime in (("window", "PUC"), ("window_luajit", "LuaJIT")):
            both = (group, group + "_previous")
            for kind, what in (("unlisted", "an unlisted message"),
                               ("shared", "an unlisted message whose low six bits a listed "
                                          "number shares"),
                               ("listed", "the 32nd listed message, empty Lua handler"),
                               ("first", "the 1st listed message, empty Lua handler")):
                t.timing(f"ours against the earlier module ({old_module}): {what} ({runtime})",
                         group, f"{group}.ours_{kind}", f"{group}.previous_{kind}", "≤ 1.02×",
                         checks=both)
            t.timing(f"(reference, earlier module) unlisted message against the C chaining "
                     f"subclass ({runtime})", group, f"{group}.previous_unlisted",
                     f"{group}.c_chain", "—", reference=True, checks=both)
            t.timing(f"(reference, earlier module) listed message against the C handler "
                     f"({runtime})", group, f"{group}.previous_listed", f"{group}.c_call", "—",
                     reference=True, checks=both)
            t.timing(f"(reference, earlier module) Lua handler against the floor ({runtime})",
                     group, f"{group}.previous_listed", f"{group}.floor", "—", reference=True,
                     checks=both)
            t.timing(f"(reference, earlier module) the 32nd listed number against the 1st "
                     f"({runtime})", group, f"{group}.previous_listed",
                     f"{group}.previous_first", "—", reference=True, checks=both)
    t.timing("one window while 1,000 are listened on, against the same window alone", "window",
             "window_many.among_unlisted", "window_many.alone_unlisted", "≤ 1.05×",
             checks="window_many")
    t.timing("(reference) as above, a listed message with an empty Lua handler", "window",
             "window_many.among_listed", "window_many.alone_listed", "—", reference=True,
             checks="window_many")
    t.timing("`send` of a 1 KiB text to another process's window, round trip, pinned "
             "(`taskset -c 0`)", "copy_pinned", "copy_pinned.ours", "copy_pinned.c", "≤ 1.05×")
    t.timing("`send` of a 1 KiB text to another process's window, round trip, unpinned",
             "copy_unpinned", "copy_unpinned.ours", "copy_unpinned.c", "≤ 1.05×")
    t.timing('`getIconForFileType("txt")`', "icon", "icon.ours", "icon.c", "≤ 1.05×")
    t.timing("(reference) the C baseline called from Lua, its bytes pushed as a string", "icon",
             "icon.c_from_lua", "icon.c", "—", reference=True)
    bytes_ = values.get("bmp.bytes", 262198)

    def throughput(ns):
        return f"{bytes_ / ns:.2f} GB/s"

    t.timing("BMP assembly of a 256 × 256 × 32 picture (throughput)", "bmp", "bmp.ours",
             "bmp.memcpy", "≥ 0.8×", higher_is_better=True, figure=throughput)
    t.timing("BMP assembly as above, the pixels placed 2 bytes before where the file's pixels "
             "land, modulo 4096", "bmp", "bmp.ours_worst", "bmp.memcpy", "≥ 0.8×",
             higher_is_better=True, figure=throughput, checks=("bmp", "bmp_worst"))
    t.timing("(reference) memcpy into one reused block against a new block each time", "bmp",
             "bmp.memcpy_reused", "bmp.memcpy", "—", higher_is_better=True, reference=True,
             figure=throughput)
    t.timing("launcher start until the interpreter runs", "launch", "launch.ours", "launch.c",
             "≤ 1.1×")
    t.timing("launcher start against the earlier launcher, started alternately (baseline: "
             f"run.exe of commit {old_commit}, "
             "recorder at bin\\node.exe and data\\bin\\node.exe)", "launch", "launch.ours",
             "launch.old", "≤ 1.05×")
    t.timing("console launcher start until the script runs, the real Node.js (baseline: a plain "
             "C program's CreateProcessW of the same node.exe on the same script)",
             "console_launch", "console_launch.ours", "console_launch.c", "≤ 1.05×")
    t.timing("(reference) the console launcher against node.exe started directly by the "
             "benchmark", "console_launch", "console_launch.ours", "console_launch.direct", "—",
             reference=True)
    t.size("binary size: `run.exe`", os.path.join(win32, "run.exe"), 32 * 1024)
    t.size("binary size: `run-console.exe`", os.path.join(win32, "run-console.exe"), 32 * 1024)
    t.size("binary size: `tovrel.dll`", os.path.join(win32, "tovrel.dll"), 64 * 1024)

    table = t.markdown()
    pure, linear = pure_table(os.path.join(folder, "pure.json"))
    now = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    servers = ("Cross-process rows: one child process holds both receiving windows, the C "
               "procedure and the one that `msgListen` subclasses, on one thread, so that where "
               "the system runs it falls on both alike; the programs pinned with `taskset -c 0` "
               "or left free; the prefix's wineserver, warm, could run on CPUs "
               f"{values.get('copy_pinned.server', 'unknown')} during the pinned run and "
               f"{values.get('copy_unpinned.server', 'unknown')} during the unpinned one.")
    text = f"""# Benchmarks ({now})

Machine: {machine()}.

{servers}

Ours and baseline: the median of every round's figure (time per operation; for the BMP rows, bytes
per second). Ratio: the median of the per-round ratios of ours to the baseline, measured one after
the other in the same round, with the interquartile range of those ratios in brackets. Warm-up
rounds are dropped.

Window rows: 32 numbers listed, `WM_APP` to `WM_APP + 31`; the listed message is `WM_APP + 31`,
the last in the list, and the first is `WM_APP`. The unlisted message, `WM_APP + 100`, has low six
bits that no listed number has, so the message filter's mask refuses it at once; the reference row sends
`WM_APP + 64`, whose low six bits `WM_APP` shares, so it goes on to the lookup among the listed
numbers. The floor: a C subclass of the same window that, for the listed message, calls
`lua_getfield(H, LUA_GLOBALSINDEX, "onMessage")` on a Lua thread of its own, pushes the same five
values, calls `lua_pcall` and pops, then chains with `CallWindowProcA`. The LuaJIT rows: the same
program beside LuaJIT's `lua51.dll`, in the same run. The 1,000-window rows: the module's window
alone and then while 1,000 more windows of the thread are listened on, in 7 alternating pairs of
phases of 15 rounds each (a first pair warms up), each round's figure paired with the same round of
the neighbouring phase.

BMP rows: every new block, the module's and memcpy's alike, comes from the C heap at one place
prepared before each sample, with a held block behind it, and the run checks that its pages
stayed. Wine's heap gives back the pages of a freed block that ends its heap, beyond its first
64 KiB; a block there costs fresh pages at every allocation (70 to 100 µs for these 256 KiB,
against 5 to 7 µs for the copy) on both sides alike, and would hide the copy.

{table}

## Instruction counts of the pure code (callgrind, native build)

Per call, at each input size; fit: least squares line through the points, in instructions per
unit of size plus a constant; largest deviation: the furthest point from that line, in
instructions. The counts include what the function calls: the BMP assembly hands its pixels to
the C library's memcpy (glibc's, natively), which moves a block under 8 KiB with vector moves
(fewer instructions than bytes) and a larger one with rep movsb, which callgrind counts as one
instruction per byte; its two rows lie on either side of that threshold. `isListed` first tries
the mask of the listed numbers' low six bits, then the set of listed numbers (open addressing on a
hash of the number): an unlisted number whose bits are clear, one whose bits a listed number
shares, and the last number listed each cost the same at any list length.

{pure}"""
    with open(target, "w") as f:
        f.write(text)
    print(table)
    print()
    print(pure)
    print(f"written to {target}")
    if t.misses or not linear:
        print("not holding or not measured: " + "; ".join(t.misses), file=sys.stderr)


if __name__ == "__main__":
    main()

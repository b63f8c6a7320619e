#!/usr/bin/python3
"""Instruction counts of the pure code: callgrind on the native build, collection toggled on the
one function measured. Each point runs twice, with 2 and 12 calls; the difference over 10 calls
is the cost of one call with every one-time cost (symbol binding, the heap's first use) gone.

usage: pure_counts.py BENCH_PURE OUT.json
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

# name, function, what the size counts, sizes
CASES = [
    ("command_tail", "launcher::commandTail", "tail code units", [0, 256, 1024, 4096]),
    ("command_tail_name", "launcher::commandTail", "program-name code units", [16, 64, 256, 1024]),
    ("compose_launch", "launcher::composeLaunch", "tail code units", [0, 80, 160, 240]),
    ("compose_copy_data", "tovrel::composeCopyData", "text bytes", [16, 256, 4096, 65536]),
    ("received_text", "tovrel::receivedText", "text bytes", [16, 256, 4096, 65536]),
    # The pixels go to the C library's memcpy, which picks its way by size: glibc here moves
    # blocks from 8 KiB on by rep movsb (callgrind counts one instruction per byte), smaller
    # ones by vector moves. One case on each side of that threshold, square pictures only.
    ("assemble_bmp", "tovrel::assembleBmpFile", "pixels (32 bits each), up to 6.25 KiB",
     [256, 576, 1024, 1600]),
    ("assemble_bmp", "tovrel::assembleBmpFile", "pixels (32 bits each), 16 KiB and more",
     [4096, 16384, 65536, 262144]),
    ("is_listed_unlisted", "tovrel::isListed", "numbers listed, an unlisted one asked",
     [1, 8, 16, 32]),
    ("is_listed_shared", "tovrel::isListed",
     "numbers listed, an unlisted one asked that shares the first one's low six bits",
     [1, 8, 16, 32]),
    ("is_listed_last", "tovrel::isListed", "numbers listed, the last one asked", [1, 8, 16, 32]),
]
FEW, MANY = 2, 12


def instructions(program, case, function, size, calls, folder):
    out = os.path.join(folder, f"{case}.{size}.{calls}.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                    "--collect-atstart=no", f"--toggle-collect={function}(*",
                    program, case, str(size), str(calls)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        totals = re.search(r"^totals:\s*(\d+)", f.read(), re.M)
    return int(totals.group(1)) if totals else 0


def main():
    program, target = sys.argv[1], sys.argv[2]
    jobs = []
    with tempfile.TemporaryDirectory() as folder, \
            concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for case, function, unit, sizes in CASES:
            for size in sizes:
                for calls in (FEW, MANY):
                    jobs.append(((case, size, calls),
                                 pool.submit(instructions, program, case, function, size, calls,
                                             folder)))
        counts = {key: job.result() for key, job in jobs}
    result = []
    for case, function, unit, sizes in CASES:
        points = [[size, (counts[(case, size, MANY)] - counts[(case, size, FEW)]) / (MANY - FEW)]
                  for size in sizes]
        result.append({"case": case, "function": function, "unit": unit, "points": points})
    with open(target, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()

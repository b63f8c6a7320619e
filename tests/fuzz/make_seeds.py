#!/usr/bin/python3
"""Writes the seed inputs of each fuzz target into corpus/<target>/seed-<case>: the cases that
matter at the limits and in the rules, kept beside what the fuzzer adds. Run it again after
changing a case; it rewrites only the seed files."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))


def write(target, cases):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.startswith("seed-"):
            os.remove(os.path.join(folder, name))
    for name, data in cases.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(data)


def path_of(directory, name):
    """A module path whose directory part is `directory` bytes long (C:\\aaa...)."""
    return b"C:\\" + b"a" * (directory - 3) + b"\\" + name


# command_line: the module path, one zero byte, then the command line.
def launch(module, line):
    return module + b"\0" + line


tools = b"C:\\Tools\\run.exe"
command_line = {
    "name-only": launch(tools, b"run.exe"),
    "quoted-name-only": launch(tools, b'"C:\\Tools\\run.exe" \t '),
    "tail-verbatim": launch(tools, b'run.exe  --verbose "my file.txt" '),
    "quote-then-text": launch(tools, b'"run.exe"abc  def'),
    "unclosed-quote": launch(tools, b'"run.exe a b'),
    "quoted-blank-name": launch(tools, b'"C:\\my tools\\run.exe" a'),
    "tab-and-controls": launch(tools, b"run.exe\t\r\n\x01\x1f x\ty"),
    "high-bytes": launch(b"C:\\Tools\\caf\xe9 \x80.exe", b"r\x80\xff.exe \xff\xa0"),
    "quote-inside-name": launch(tools, b'run.exe"x y" z'),
    "zero-in-line": launch(tools, b"run.exe a\0b"),
    "empty-line": launch(tools, b""),
    "blank-stem": launch(b"C:\\Tools\\my app.exe", b"run x y"),
    "tab-stem": launch(b"C:\\Tools\\tab\there.exe", b"run"),
    "blank-directory": launch(b"C:\\my dir\\run.exe", b"run"),
    "two-dots": launch(b"C:\\Tools\\my.tool.exe", b"x"),
    "no-extension": launch(b"C:\\Tools\\go", b"x"),
    "dot-in-directory": launch(b"C:\\v1.2\\run", b"x"),
    "only-extension": launch(b"C:\\Tools\\.exe", b"x"),
    "trailing-backslash": launch(b"C:\\Tools\\", b"x"),
    "drive-root": launch(b"C:\\run.exe", b"x"),
    "unc": launch(b"\\\\server\\share\\run.exe", b"x"),
    "no-backslash": launch(b"run.exe", b"x"),
    "drive-relative": launch(b"C:run.exe", b"x"),
    "no-path": launch(b"", b"x"),
    # The module path: 259 bytes fit, 260 do not.
    "path-259": launch(path_of(253, b"r.exe"), b""),
    "path-260": launch(path_of(254, b"r.exe"), b""),
    # The directory, a backslash, the parameters and the NUL: 260 bytes fit, 261 do not.
    "stem-fills": launch(path_of(253, b"go"), b""),
    "stem-over": launch(path_of(254, b"go"), b""),
    "tail-fills": launch(tools, b"run " + b"t" * 243),
    "tail-over": launch(tools, b"run " + b"t" * 244),
    "quoted-stem-fills": launch(b"C:\\Tools\\my app.exe", b"run " + b"t" * 238),
    "quoted-stem-over": launch(b"C:\\Tools\\my app.exe", b"run " + b"t" * 239),
    "tail-3000": launch(tools, b"run " + b"t" * 3000),
    # The directory, "\data" and the NUL: 260 bytes fit, 261 do not.
    "directory-fills": launch(path_of(254, b"."), b""),
    "directory-over": launch(path_of(255, b"."), b""),
}

copy_data = {
    "empty": b"",
    "zero": b"\0",
    "text-and-zero": b"hello\0",
    "no-zero": b"abc",
    "zero-inside": b"ab\0cd\0",
    "zero-first": b"\0abc",
    "every-byte": bytes(range(1, 256)) + b"\0",
    "high-bytes": bytes(range(0x80, 0x100)) * 4,
    "long": b"x" * 4000,
}


def bitmap(width, height, planes, bits, pixels=b""):
    return struct.pack("<iiHH", width, height, planes, bits) + pixels


bitmap_file = {
    "class-1": bitmap(8, 2, 1, 1, b"\xaa" * 8),
    "class-4-from-2-bits": bitmap(3, 3, 1, 2, b"\x12" * 12),
    "class-4-from-4-bits": bitmap(2, 2, 1, 4, b"\x21" * 8),
    "class-4-no-planes": bitmap(4, 4, 0, 8),
    "class-4-no-bits": bitmap(4, 4, 1, 0),
    "class-16-from-9-bits": bitmap(2, 1, 1, 9),
    "class-8": bitmap(5, 1, 1, 8, b"\x01\x02\x03\x04\x05\0\0\0"),
    "class-16": bitmap(2, 2, 1, 16, b"\xff" * 8),
    "class-24-from-planes": bitmap(3, 2, 2, 12, b"\x33" * 24),
    "class-24": bitmap(3, 2, 1, 24, b"\x44" * 24),
    "class-32": bitmap(16, 16, 1, 32, bytes(range(256)) * 4),
    "class-32-wide-bits": bitmap(1, 1, 1, 64, b"\x55" * 4),
    # planes × bits keeps its low 16 bits: 0xFFFF × 0xFFFF gives 1, 0x8000 × 2 gives 0.
    "product-wraps-to-1": bitmap(1, 1, 0xFFFF, 0xFFFF, b"\x80"),
    "product-wraps-to-0": bitmap(4, 4, 0x8000, 2),
    "negative-height": bitmap(16, -16, 1, 32, b"\x66" * 16),
    "negative-width": bitmap(-7, 3, 1, 8),
    "wrapping-width": bitmap(0x7FFFFFFF, 2, 1, 32),
    "wrapping-height": bitmap(1024, 0x7FFFFFFF, 1, 24),
    "lowest-values": bitmap(-0x80000000, -0x80000000, 1, 1),
    "fewer-pixels": bitmap(16, 16, 1, 32, b"\x77" * 10),
    "no-pixels": bitmap(16, 16, 1, 32),
    "short-header": b"\x10\x00",
}

write("command_line", command_line)
write("copy_data", copy_data)
write("bitmap_file", bitmap_file)

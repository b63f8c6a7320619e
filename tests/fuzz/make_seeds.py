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


def path_of(directory, name, fill="a"):
    """A module path whose directory part is `directory` code units long (C:\\ and fill)."""
    return "C:\\" + fill * (directory - 3) + "\\" + name


# launch_request: UTF-16 code units, little-endian: the module path, one zero unit, then the
# command line. Lone surrogates are written as they are.
def launch(module, line):
    return (module + "\0" + line).encode("utf-16-le", "surrogatepass")


tools = "C:\\Tools\\run.exe"
launch_request = {
    "name-only": launch(tools, "run.exe"),
    "quoted-name-only": launch(tools, '"C:\\Tools\\run.exe" \t '),
    "tail-verbatim": launch(tools, 'run.exe  --verbose "my file.txt" '),
    "quote-then-text": launch(tools, '"run.exe"abc  def'),
    "unclosed-quote": launch(tools, '"run.exe a b'),
    "quoted-blank-name": launch(tools, '"C:\\my tools\\run.exe" a'),
    "tab-and-controls": launch(tools, "run.exe\t\r\n\x01\x1f x\ty"),
    "high-units": launch("C:\\Tools\\caf\xe9 \x80.exe", "r\x80\xff.exe \xff\xa0"),
    "quote-inside-name": launch(tools, 'run.exe"x y" z'),
    "zero-in-line": launch(tools, "run.exe a\0b"),
    "empty-line": launch(tools, ""),
    "blank-stem": launch("C:\\Tools\\my app.exe", "run x y"),
    "tab-stem": launch("C:\\Tools\\tab\there.exe", "run"),
    "blank-directory": launch("C:\\my dir\\run.exe", "run"),
    "two-dots": launch("C:\\Tools\\my.tool.exe", "x"),
    "no-extension": launch("C:\\Tools\\go", "x"),
    "dot-in-directory": launch("C:\\v1.2\\run", "x"),
    "only-extension": launch("C:\\Tools\\.exe", "x"),
    "trailing-backslash": launch("C:\\Tools\\", "x"),
    "drive-root": launch("C:\\run.exe", "x"),
    "unc": launch("\\\\server\\share\\run.exe", "x"),
    "no-backslash": launch("run.exe", "x"),
    "drive-relative": launch("C:run.exe", "x"),
    "no-path": launch("", "x"),
    # Outside every code page, and the look-alikes of a quote, a backslash and a blank.
    "cyrillic-cjk-hangul": launch("C:\\d\xe9_\u0414_\u65e5_\ud55c\\\u8868.exe",
                                  "\u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c"),
    "fullwidth-quote": launch(tools, "\uff02run.exe\uff02 a\uff02 --evil \uff02b"),
    "fullwidth-backslash": launch("C:\\a\uff3cb\\run\uff0eexe", "C:\xa5Windows \u20a9"),
    "ideographic-space": launch("C:\\Tools\\my\u3000app.exe", "run.exe\u3000x \u3000y"),
    "surrogate-pair": launch("C:\\\U0001F4C1\\\U0001F600.exe", "\U0001F600 \U0001F600"),
    "lone-surrogates": launch("C:\\\udc00\\r\ud800.exe", "run \ud800 \udfff\udc00"),
    "quoted-lone-surrogate": launch(tools, '"\ud800"\udfff'),
    # The module path: 259 units fit, 260 do not.
    "path-259": launch(path_of(241, "abcdefghijklm.exe"), ""),
    "path-260": launch(path_of(241, "abcdefghijklmn.exe"), ""),
    # The directory, a backslash, the parameters and the NUL: 260 units fit, 261 do not.
    "stem-fills": launch("C:\\Tools\\" + "s" * 247, ""),
    "stem-over": launch("C:\\Tools\\" + "s" * 248, ""),
    "tail-fills": launch(tools, "run " + "t" * 243),
    "tail-over": launch(tools, "run " + "t" * 244),
    "quoted-stem-fills": launch("C:\\Tools\\my app.exe", "run " + "t" * 238),
    "quoted-stem-over": launch("C:\\Tools\\my app.exe", "run " + "t" * 239),
    "tail-3000": launch(tools, "run " + "t" * 3000),
    # A stem that begins with "-" gets ".\\" in front, inside the quotes of a quoted one.
    "dash-stem": launch("C:\\Tools\\--eval=x;Math.exe", "run -e x"),
    "dash-stem-fills": launch("C:\\Tools\\-" + "s" * 244, ""),
    "dash-stem-over": launch("C:\\Tools\\-" + "s" * 245, ""),
    "dash-tail-fills": launch("C:\\Tools\\-e.exe", "run " + "t" * 242),
    "dash-tail-over": launch("C:\\Tools\\-e.exe", "run " + "t" * 243),
    "quoted-dash-fills": launch("C:\\Tools\\-my app.exe", "run " + "t" * 235),
    "quoted-dash-over": launch("C:\\Tools\\-my app.exe", "run " + "t" * 236),
    "inner-dash": launch("C:\\Tools\\a-b.exe", "run -e"),
    # The directory, "\data\bin\node.exe" and the NUL: 260 units fit, 261 do not (the
    # directory and "\data" then always fit).
    "interpreter-fills": launch(path_of(241, "r.exe"), ""),
    "interpreter-over": launch(path_of(242, "r.exe"), ""),
    "directory-over": launch(path_of(255, "."), ""),
}
cjk = "\u65e5"
launch_request.update({
    # Limits count code units, not bytes of a code page.
    "cjk-path-259": launch(path_of(241, "abcdefghijklm.exe", cjk), ""),
    "cjk-path-260": launch(path_of(241, "abcdefghijklmn.exe", cjk), ""),
    "cjk-interpreter-fills": launch(path_of(241, "r.exe", cjk), ""),
    "cjk-interpreter-over": launch(path_of(242, "r.exe", cjk), ""),
    "cjk-two-folders": launch("C:\\" + cjk * 60 + "\\" + cjk * 60 + "\\run.exe", "run x"),
    # An input of an odd length: its last byte is not a code unit.
    "odd-length": launch(tools, "run x") + b"\x7f",
})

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

class Bridge:
    """Steps of the bridge target, byte for byte as fuzz_bridge.cpp reads them. Every step
    starts with its number and, once a state is open, the choice of a state; a window is chosen
    only once one exists. `handler` gives the byte a handler call reads (its actions): pass it
    where the step makes the handler run."""

    IDS = {74: 0, 0x400: 1, 0x401: 2, 0x402: 3, 0: 4, 2: 5, 0x82: 6}
    NAMES = {"h0": 0, "h1": 3, "h" * 255: 5, "h" * 256: 6, 7: 7}
    MESSAGES = {0x400: 0, 0x401: 1, 0x402: 2, 0: 3}

    def __init__(self):
        self.b = bytearray()
        self.windows = 0
        self.states = 0

    def step(self, code, state=0):
        self.b.append(code)
        if self.states:
            self.b.append(state)

    def window_choice(self, window):
        if self.windows:
            self.b.append(window)

    def handler(self, actions):
        if actions is not None:
            self.b.append(actions)

    def window(self, thread=0):
        self.step(0)
        self.b.append(thread)
        self.windows += 1
        return self

    def destroy(self, window):
        self.step(1)
        self.window_choice(window)
        return self

    def open(self, thread=0, before=(), after=()):
        self.step(2)
        self.b.append(thread)
        for objects in (before, after):
            self.b.append(len(objects))
            for window, listed, name in objects:  # listed: WM_USER + 0 or 1; name: h0 or h1
                self.window_choice(window)
                self.b += bytes([listed, name])
        self.states += 1
        return self

    def close(self, state):
        self.step(3, state)
        self.states -= 1
        return self

    def listen(self, state, window, ids=(), name="h0", numeral_handle=False, handler=None):
        self.step(4, state)
        self.window_choice(window)
        self.b.append(0x10 if numeral_handle else 0)
        self.b.append(len(ids))
        self.b += bytes(self.IDS[i] for i in ids)
        self.b.append(self.NAMES[name])
        return self

    def send(self, state, window, handler=None):
        self.step(5, state)
        self.window_choice(window)
        self.handler(handler)
        return self

    def raw(self, thread, window, msg, handler=None, post=False):
        self.step(7 if post else 6)
        self.b.append(thread)
        self.window_choice(window)
        self.b.append(self.MESSAGES[msg])
        self.handler(handler)
        return self

    def pump(self, thread, handlers=()):
        self.step(8)
        self.b.append(thread)
        self.b += bytes(handlers)
        return self

    def put_back(self, state, window):
        self.step(9, state)
        self.window_choice(window)
        return self

    def front(self, window):
        self.step(10)
        self.window_choice(window)
        return self

    def set_handler(self, state, table, name, variant, kind):  # kind: 0 nil, 1 function, 2 number
        self.step(11, state)
        self.b += bytes([table, name, variant, kind])
        return self

    def setfenv(self, state, table):
        self.step(12, state)
        self.b.append(table)
        return self

    def collect(self, state):
        self.step(13, state)
        return self

    def fail_allocation(self, state, after):
        self.step(14, state)
        self.b.append(after)
        return self

    def fail_platform(self, call, skip=0):  # call: 0 SetWindowLongPtrA, 1 GetWindowThreadProcessId
        self.step(15)
        self.b.append(call * 4 + skip)
        return self

    def foreign(self):
        self.step(16)
        self.windows += 1
        return self


WM_USER = 0x400
B = Bridge
bridge = {
    "listen-and-send": B().window().open().listen(0, 0, [74], handler=0).send(0, 0, handler=0)
    .raw(0, 0, WM_USER).close(0).b,
    # Each thread's state is refused the other's window, then each listens on its own.
    "two-threads": B().window(0).window(1).open(0).open(1).listen(0, 1, [74, WM_USER])
    .listen(1, 0, [WM_USER + 1]).listen(0, 0, []).listen(1, 1, [])
    .raw(0, 0, WM_USER).raw(0, 1, WM_USER, handler=0).send(0, 1, handler=0)
    .listen(0, 0, []).send(1, 0, handler=0).send(1, 1).raw(1, 0, WM_USER + 1, handler=0)
    .raw(1, 1, WM_USER, post=True).pump(1).pump(0).b,
    # Finalizers of objects made before and after the module, while the state closes.
    "finalizers": B().window().window(1).open(0, before=[(0, 0, 0), (1, 1, 1)],
                                             after=[(0, 1, 0), (0, 0, 1)])
    .listen(0, 0, [74, WM_USER]).close(0).open(1, before=[(1, 0, 0)]).listen(0, 1, [])
    .close(0).b,
    # The previous procedure put back, listened again; a procedure in front of the module's.
    "put-back-and-front": B().window().open().listen(0, 0, [74]).put_back(0, 0).send(0, 0)
    .listen(0, 0, []).send(0, 0, handler=0).front(0).listen(0, 0, []).send(0, 0, handler=0)
    .front(0).listen(0, 0, []).put_back(0, 0).front(0).listen(0, 0, []).destroy(0).b,
    # A handler that sends again (and that handler listens), then raises.
    "nested": B().window().window().open().listen(0, 0, [74, WM_USER])
    .send(0, 0, handler=2 | 4).b
    + bytes([1, 1])  # action: send to window 1 (no handler there)
    + bytes([0, 0, 0, 1, 2, 0])  # action: msgListen on window 0 listing WM_USER + 1, as h0
    + B().b,
    # The handler is looked up among the current globals of the thread that listened.
    "globals": B().window().open().listen(0, 0, [74], name="h1").send(0, 0).setfenv(0, 1)
    .send(0, 0, handler=0).set_handler(0, 1, 1, 0, 0).send(0, 0).set_handler(0, 0, 1, 1, 1)
    .send(0, 0, handler=0).setfenv(0, 0).collect(0).send(0, 0, handler=0).b,
    # Allocation failures in the sender's state and in the dispatch.
    "allocation-failures": B().window().open().open().listen(1, 0, [74]).fail_allocation(1, 0)
    .send(0, 0).fail_allocation(0, 0).send(0, 0).send(0, 0, handler=0).fail_allocation(1, 1)
    .send(0, 0).b,
    # The platform refuses the subclass, and then the window's procedure at the close.
    "platform-failures": B().window().window(1).open().fail_platform(0).listen(0, 0, [74])
    .fail_platform(1).listen(0, 0, [74]).listen(0, 0, []).send(0, 0, handler=0)
    .fail_platform(0).close(0).raw(0, 0, WM_USER).b,
    # Arguments msgListen refuses; a full list; the longest name and one byte more.
    "refusals": B().window().foreign().open().listen(0, 0, [74], numeral_handle=True)
    .listen(0, 0, [WM_USER], name=7).listen(0, 1, [74]).listen(0, 0, [0, 2, 0x82], name="h" * 255)
    .listen(0, 0, [74], name="h" * 256).send(0, 1).destroy(1).send(0, 1).b,
}
# Windows gone with their own procedure back: more than the module's table holds.
cycle = B().open()
for i in range(20):
    cycle.window().listen(0, i, []).put_back(0, i).destroy(i)
bridge["gone-windows"] = cycle.b

write("launch_request", launch_request)
write("copy_data", copy_data)
write("bitmap_file", bitmap_file)
write("bridge", bridge)

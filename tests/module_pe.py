"""module_pe.py DLL BITS: the module's PE image is for the build's machine and is loaded where
the system chooses: relocatable (ASLR) and not executable in its data (NX); a 64-bit one with
high-entropy ASLR and an image base above 4 GiB, so that its addresses need all 64 bits."""
import sys

import pefile

path, bits = sys.argv[1], int(sys.argv[2])
pe = pefile.PE(path, fast_load=True)
flags = pe.OPTIONAL_HEADER.DllCharacteristics
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


machine = {32: 0x14C, 64: 0x8664}[bits]
check(pe.FILE_HEADER.Machine == machine, f"machine {pe.FILE_HEADER.Machine:#x}, want {machine:#x}")
magic = {32: 0x10B, 64: 0x20B}[bits]
check(pe.OPTIONAL_HEADER.Magic == magic, f"optional header {pe.OPTIONAL_HEADER.Magic:#x}")
check(pe.FILE_HEADER.Characteristics & 0x2000 != 0, "a DLL")
check(flags & 0x0040 != 0, "ASLR (DYNAMIC_BASE)")
check(flags & 0x0100 != 0, "NX (NX_COMPAT)")
relocs = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
check(relocs.Size > 0, "relocations, so that it can move")
if bits == 64:
    check(flags & 0x0020 != 0, "high-entropy ASLR (HIGH_ENTROPY_VA)")
    base = pe.OPTIONAL_HEADER.ImageBase
    check(base > 2**32, f"image base {base:#x} above 4 GiB")
print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)

#!/usr/bin/python3
"""The PE image of run.exe: a 32-bit GUI program without the C run time that imports only
kernel32's calls it makes (the shell's it takes at run time), with its manifest, icon group,
icon and version block exactly as shipped. With "console", that of run-console.exe: the same
for a console program that loads no library, with the same manifest and no icon.

usage: check_pe.py RUN_EXE RUN_ICO [console]
"""
import struct
import sys
import xml.etree.ElementTree as ET

import pefile

from e2e_common import check, finish

run_exe, run_ico = sys.argv[1:3]
console = sys.argv[3:] == ["console"]
name = "run-console" if console else "run"
pe = pefile.PE(run_exe)
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
GERMAN, NEUTRAL = 0x0407, 0

check(pe.FILE_HEADER.Machine == 0x14C and pe.OPTIONAL_HEADER.Magic == 0x10B,
      "32-bit x86 image (PE32)")
check(pe.OPTIONAL_HEADER.Subsystem == (3 if console else 2),
      "console subsystem" if console else "GUI subsystem")
check(not pe.FILE_HEADER.IMAGE_FILE_DLL, "a program, not a library")
size = len(pe.__data__)
check(size <= 12 * 1024, f"a few KiB without the C run time ({size} bytes)")
check(not hasattr(pe, "DIRECTORY_ENTRY_EXPORT"), "no exports")
check(not hasattr(pe, "DIRECTORY_ENTRY_TLS"), "no thread-local storage")

imports = {e.dll.decode().lower(): sorted(i.name.decode() for i in e.imports)
           for e in pe.DIRECTORY_ENTRY_IMPORT}
want = {
    "kernel32.dll": ["ExitProcess", "ExpandEnvironmentStringsW", "GetCommandLineW",
                     "GetFileAttributesW", "GetModuleFileNameW",
                     "GetModuleHandleW", "GetProcAddress", "LoadLibraryExW"],
}
if console:
    want = {"kernel32.dll": sorted([
        "AssignProcessToJobObject", "CloseHandle", "CreateJobObjectW", "CreateProcessW",
        "DeleteProcThreadAttributeList",
        "ExitProcess", "FormatMessageW", "GetCommandLineW", "GetConsoleMode",
        "GetExitCodeProcess", "GetLastError", "GetModuleFileNameW", "GetModuleHandleW",
        "GetProcAddress", "GetStdHandle", "InitializeProcThreadAttributeList", "ResumeThread",
        "SetConsoleCtrlHandler", "SetHandleInformation", "SetInformationJobObject",
        "TerminateProcess", "UpdateProcThreadAttribute", "WaitForSingleObject",
        "WideCharToMultiByte", "WriteConsoleW", "WriteFile"])}
check(imports == want, f"imports kernel32 alone, only the calls the launcher makes: {imports}")
DELAY_IMPORT = 13
delay = pe.OPTIONAL_HEADER.DATA_DIRECTORY[DELAY_IMPORT]
check(not hasattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT") and delay.VirtualAddress == 0 and
      delay.Size == 0, "no delay-import directory")
# What it loads and looks up at run time, by the names it passes.
image_bytes = bytes(pe.__data__)
shell = ["shell32.dll", "shlwapi.dll"]
for library in ["kernel32.dll"] + shell:
    named = library.encode("utf-16-le") + b"\0\0" in image_bytes
    check(named != (console and library in shell),
          f"{'does not name' if console and library in shell else 'names'} the library "
          f"{library} (UTF-16)")
for call in ["SetDefaultDllDirectories"] + ([] if console else [
        "ShellExecuteExW", "PathFindFileNameW", "PathFindExtensionW"]):
    check(b"\0" + call.encode() + b"\0" in image_bytes, f"looks up {call}")


def resources():
    """{(type, id): [(language, bytes)]}"""
    out = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for lang in name.directory.entries:
                d = lang.data.struct
                out.setdefault((kind.id, name.id), []).append(
                    (lang.id, pe.get_data(d.OffsetToData, d.Size)))
    return out


res = resources()
want = [(RT_VERSION, 1), (RT_MANIFEST, 1)]
if not console:
    want = [(RT_ICON, 1), (RT_GROUP_ICON, 101)] + want
check(sorted(res) == want, f"resources: {want} ({sorted(res)})")
check(all(len(entries) == 1 for entries in res.values()), "every resource once")
check(all(lang == (NEUTRAL if key == (RT_MANIFEST, 1) else GERMAN)
          for key, entries in res.items() for lang, _ in entries),
      "the manifest language neutral, every other resource in 0x0407")

# The manifest: run as the caller, on Windows 7, 8, 8.1 and 10/11; nothing else.
ASM1, ASM3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
try:
    manifest = ET.fromstring(res.get((RT_MANIFEST, 1), [(0, b"")])[0][1])
except ET.ParseError as e:
    manifest = ET.Element("unparsed")
    check(False, f"the manifest is XML ({e})")
check(manifest.tag == ASM1 + "assembly" and manifest.attrib == {"manifestVersion": "1.0"},
      f"manifest: an assembly of version 1.0 ({manifest.tag} {manifest.attrib})")
path = f"{ASM3}trustInfo/{ASM3}security/{ASM3}requestedPrivileges/{ASM3}requestedExecutionLevel"
levels = [e.attrib for e in manifest.findall(path)]
check(levels == [{"level": "asInvoker", "uiAccess": "false"}],
      f"requestedExecutionLevel asInvoker, uiAccess false ({levels})")
systems = [e.attrib for e in manifest.findall(f"{COMPAT}compatibility/{COMPAT}application/"
                                              f"{COMPAT}supportedOS")]
check(systems == [{"Id": "{" + guid + "}"} for guid in [
    "35138b9a-5d96-4fbd-8e2d-a2440225f93a",  # Windows 7
    "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",  # Windows 8
    "1f676c76-80e1-4239-95bb-83d0f6d0da78",  # Windows 8.1
    "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a",  # Windows 10 and 11
]], f"supportedOS: Windows 7, 8, 8.1, 10/11 ({systems})")
elements = sorted(e.tag.split("}")[-1] for e in manifest.iter())
check(elements == sorted(["assembly", "trustInfo", "security", "requestedPrivileges",
                          "requestedExecutionLevel", "compatibility", "application"] +
                         ["supportedOS"] * 4),
      f"the manifest holds nothing else (no code-page, long-path or other setting): {elements}")

# Icon group 101: one entry for image 1, 32x32, 32 bits per pixel, 4264 bytes.
def check_icon():
    group = res.get((RT_GROUP_ICON, 101), [(0, b"")])[0][1]
    check(group[:6] == struct.pack("<HHH", 0, 1, 1) and len(group) == 6 + 14,
          "icon group: one image")
    check(group[6:] == struct.pack("<BBBBHHIH", 32, 32, 0, 0, 1, 32, 4264, 1),
          "icon group entry: 32x32, no palette, 1 plane, 32 bpp, 4264 bytes, image 1")

    image = res.get((RT_ICON, 1), [(0, b"")])[0][1]
    check(len(image) == 4264, f"icon image of 4264 bytes ({len(image)})")
    header = struct.unpack("<IiiHHI", image[:20]) if len(image) >= 20 else ()
    check(header == (40, 32, 64, 1, 32, 0), f"icon image: 40-byte header, 32x32, 32 bpp ({header})")
    alpha = image[40 + 3:40 + 4096:4]
    check(0 in alpha and 255 in alpha and any(0 < a < 255 for a in alpha),
          "icon colour has an alpha channel: clear, opaque and smooth edges")
    mask = image[40 + 4096:]
    transparent = [(mask[i // 8] >> (7 - i % 8)) & 1 for i in range(32 * 32)] if len(mask) == 128 else []
    check(transparent == [int(a == 0) for a in alpha], "the 1-bit mask marks the clear pixels")
    with open(run_ico, "rb") as f:
        ico = f.read()
    check(ico[22:] == image, "the icon is the shipped run.ico")


if not console:
    check_icon()

# Version block.
fixed = pe.VS_FIXEDFILEINFO[0]
check((fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS,
       fixed.ProductVersionLS) == (0x10000, 0, 0x10000, 0), "file and product version 1.0.0.0")
check((fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType, fixed.FileSubtype,
       fixed.FileDateMS, fixed.FileDateLS) == (0x3F, 0, 0x40004, 1, 0, 0, 0),
      "fixed part: mask 0x3F, no flags, VOS_NT_WINDOWS32, VFT_APP, no subtype, no date")
tables, translation = {}, None
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        tables = {t.LangID: t.entries for t in info.StringTable}
    elif info.Key == b"VarFileInfo":
        translation = [v.entry for v in info.Var]
check(list(tables) == [b"040704b0"], f"one string table, 040704b0 ({list(tables)})")
strings = {k.decode(): v.decode() for k, v in tables.get(b"040704b0", {}).items()}
fixed_strings = {"FileVersion": "1, 0, 0, 0", "ProductVersion": "1, 0, 0, 0",
                 "InternalName": name, "OriginalFilename": name + ".exe", "Comments": "",
                 "LegalTrademarks": "", "PrivateBuild": "", "SpecialBuild": ""}
chosen = ["CompanyName", "FileDescription", "ProductName", "LegalCopyright"]
check(sorted(strings) == sorted(list(fixed_strings) + chosen), f"string keys: {sorted(strings)}")
for key, value in fixed_strings.items():
    check(strings.get(key) == value, f"{key} = {value!r} ({strings.get(key)!r})")
check(all(strings.get(key) for key in chosen), "company, description, product, rights are set")
check(strings.get("FileDescription") == strings.get("ProductName"),
      "FileDescription and ProductName carry the same text")
check(translation == [{b"Translation": "0x0407 0x04b0"}], f"Translation 0x0407, 0x04b0 "
      f"({translation})")
finish()

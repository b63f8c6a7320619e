-- The Lua module tovrel for 32- and 64-bit Windows, built from its sources by LuaRocks. The build
-- (scripts/rock) packs it with its source archive as tovrel-1.0.0-1.src.rock, beside the binary
-- rock, which holds the release's own tovrel.dll (docs/release.md).
rockspec_format = "3.0"
package = "tovrel"
version = "1.0.0-1"
source = {
  -- The archive of the checkout's files that the build writes beside this rockspec and packs
  -- into the source rock: a relative name, found wherever the source rock is unpacked, so
  -- `luarocks build tovrel-1.0.0-1.src.rock` needs no network.
  url = "file://tovrel-1.0.0.tar.gz",
}
description = {
  summary = "Win32 services for Lua 5.1: window messages, copy-data, icons, paths, metrics",
  detailed = [[
Routes chosen messages of a window to a Lua function (msgListen), sends a string to a window
by WM_COPYDATA (send), sets a window attribute (setWindowLong), brings a window to the
foreground (setForegroundWindow), expands a path to its long form (getLongPathName), reads a
system metric (getSystemMetrics) and renders the shell's small icon for a file-name extension
as the bytes of a BMP file (getIconForFileType). For 32-bit and 64-bit Windows (x86 and x64),
with PUC Lua 5.1 or LuaJIT 2.1 of the same width; on 64-bit Windows window procedures, wParam,
lParam, attribute values and results travel whole as 64-bit values.
]],
  license = "MIT",
}
supported_platforms = {"windows", "mingw32"}
dependencies = {"lua ~> 5.1"}
-- The platform libraries come with every Windows compiler: nothing to look for.
external_dependencies = {}
build = {
  type = "builtin",
  -- The sources need no compiler flag of their own: they use no exceptions, no RTTI and nothing
  -- of the C++ library, so a plain shared link takes no C or C++ run-time DLL. The entry point
  -- is the one name marked for export, and the compiler's own target (_WIN64 or not) sets the
  -- width of pointer-sized values.
  modules = {
    tovrel = {
      sources = {
        "module/tovrel.cpp", "module/bridge.cpp", "module/subclass.cpp",
        "module/file_icon.cpp", "module/utilities.cpp", "module/bitmap_file.cpp",
        "module/copy_data.cpp", "module/message_filter.cpp",
      },
      incdirs = {"module"},
      libraries = {"user32", "gdi32", "shell32", "ole32", "kernel32"},
    },
  },
}

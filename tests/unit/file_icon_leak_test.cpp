// 10,000 exports in one process on the real platform leave the process's handles and memory
// where they were after the first hundred. Wine reports neither a handle count nor private
// memory, so both are read another way: the number the next new handle gets (the lowest free
// one) and the committed private memory of the address space. GDI object counts are proven on
// the simulated platform; here leaked objects would show as memory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

struct Usage {
  std::uintptr_t nextHandle;
  std::uintptr_t memory;
};

std::uintptr_t nextHandle() {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(event);
  return reinterpret_cast<std::uintptr_t>(event);
}

std::uintptr_t committedPrivateMemory() {
  std::uintptr_t total = 0, address = 0;
  MEMORY_BASIC_INFORMATION region;
  while (VirtualQuery(reinterpret_cast<void *>(address), &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
      total += region.RegionSize;
    std::uintptr_t next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= address)
      break;
    address = next;
  }
  return total;
}

Usage usage(lua_State *L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return {nextHandle(), committedPrivateMemory()};
}

// Calls getIconForFileType `count` times over a few kinds of extension; false if one failed.
bool exportIcons(lua_State *L, int count) {
  static const char *const extensions[] = {"txt", "exe", "", "tovrelunknown", ".txt"};
  for (int i = 0; i < count; ++i) {
    lua_getglobal(L, "getIcon");
    lua_pushstring(L, extensions[i % 5]);
    lua_call(L, 1, 1);
    bool ok = lua_type(L, -1) == LUA_TSTRING && lua_objlen(L, -1) == 1078;
    lua_pop(L, 1);
    if (!ok)
      return false;
  }
  return true;
}

TEST(FileIconLeak, TenThousandCallsKeepHandlesAndMemory) {
  lua_State *L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  luaL_openlibs(L);
  ASSERT_EQ(luaL_dostring(L, "getIcon = require('tovrel').getIconForFileType"), 0)
      << lua_tostring(L, -1);

  ASSERT_TRUE(exportIcons(L, 100));
  Usage settled = usage(L);
  ASSERT_TRUE(exportIcons(L, 9900));
  Usage after = usage(L);

  std::printf("next handle %lu -> %lu, committed private memory %lu -> %lu bytes\n",
              static_cast<unsigned long>(settled.nextHandle),
              static_cast<unsigned long>(after.nextHandle),
              static_cast<unsigned long>(settled.memory), static_cast<unsigned long>(after.memory));
  EXPECT_EQ(after.nextHandle, settled.nextHandle);
  // One leaked file (1078 bytes) or info block (40 bytes) per call would add 10 MB or 400 KB.
  EXPECT_LT(after.memory, settled.memory + 128 * 1024)
      << "memory grew from " << settled.memory << " to " << after.memory;
  lua_close(L);
}

} // namespace

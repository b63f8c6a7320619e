// The library's entry point and the simulated module lookup that pins it (native build: the
// library is opened as a shared object).
#include <windows.h>

#include "winsim/control.h"
#include "winsim/module_control.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

using EntryPoint = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);

// Each test opens the library afresh as its fixture is built, and teardown closes nothing, so
// within one process the loader's reference count grows from test to test. RTLD_NOW resolves every
// symbol at once, so an unresolved one fails in SetUp with dlerror's text.
struct Library : testing::Test {
  void *library = dlopen(MODULE_FILE, RTLD_NOW);
  void SetUp() override { ASSERT_NE(library, nullptr) << dlerror(); }
  void TearDown() override { winsim::resetCalls(); }
};

TEST_F(Library, ProcessAttachTurnsThreadNotificationsOffAndNothingElse) {
  auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "DllMain"));
  ASSERT_NE(entry, nullptr);
  // The handles are made-up numbers, passed by hand to compare with what the simulation recorded.
  HINSTANCE self = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x1234});
  EXPECT_EQ(entry(self, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(winsim::threadCallsDisabledFor(), self);
  for (DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
    // A second handle, so that a stray call for these reasons would change the recorded handle as
    // well as the count.
    HINSTANCE other = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x5678});
    EXPECT_EQ(entry(other, reason, nullptr), TRUE) << reason;
  }
  EXPECT_EQ(winsim::callCount("DisableThreadLibraryCalls"), 1);
  EXPECT_EQ(winsim::threadCallsDisabledFor(), self);
}

TEST_F(Library, APinnedLibraryStaysLoadedWhenClosed) {
  const void *address = dlsym(library, "luaopen_tovrel");
  ASSERT_NE(address, nullptr);
  EXPECT_FALSE(winsim::isPinned(address));
  HMODULE module = nullptr;
  // FROM_ADDRESS makes the second argument an address inside the module instead of a name, hence
  // the cast.
  ASSERT_EQ(
      GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         static_cast<LPCSTR>(address), &module),
      TRUE);
  EXPECT_NE(module, nullptr);
  EXPECT_TRUE(winsim::isPinned(address));
  // Two closes: when the suite runs in order, the first test's open is still counted beside this
  // fixture's.
  dlclose(library);
  dlclose(library);
  // RTLD_NOLOAD loads nothing: it returns a handle only if the library is still resident.
  void *again = dlopen(MODULE_FILE, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(again, nullptr) << "the library was unloaded";
  library = again;
}

// The open function pins the library before it registers anything, so that no finalizer can
// call into a freed library; when the pin or the nesting count's thread slot cannot be had, it
// raises and registers nothing (and a later require may try again).
TEST_F(Library, TheOpenFunctionPinsTheLibraryFirstOrOpensNothing) {
  auto open = reinterpret_cast<lua_CFunction>(dlsym(library, "luaopen_tovrel"));
  ASSERT_NE(open, nullptr);
  for (const char *failing : {"GetModuleHandleExA", "TlsAlloc", ""}) {
    lua_State *L = luaL_newstate();
    if (*failing)
      winsim::failCall(failing, 1);
    lua_pushcfunction(L, open);
    int status = lua_pcall(L, 0, 0, 0);
    std::string error = status ? lua_tostring(L, -1) : "";
    lua_getglobal(L, "tovrel");
    bool registered = lua_istable(L, -1);
    lua_close(L);
    if (*failing) {
      EXPECT_EQ(status, LUA_ERRRUN) << failing;
      EXPECT_NE(error.find("the module cannot be kept loaded"), std::string::npos) << error;
      EXPECT_FALSE(registered) << failing;
    } else {
      EXPECT_EQ(status, 0) << error;
      EXPECT_TRUE(registered);
    }
    EXPECT_EQ(winsim::isPinned(reinterpret_cast<const void *>(open)), failing[0] != 'G') << failing;
  }
}

TEST_F(Library, LookupsThatFindNoModuleFail) {
  static const char notInAModule[4] = {};
  // Starts non-null, so the null check below shows that the failed lookup cleared it.
  HMODULE module = reinterpret_cast<HMODULE>(std::uintptr_t{1});
  // A local variable, whose address lies on the stack and so in no module.
  int onHeap = 0;
  EXPECT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               reinterpret_cast<LPCSTR>(&onHeap), &module),
            FALSE);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, notInAModule, &module), FALSE)
      << "only lookups by address are simulated";
  // The address below does lie in the library, so only the forced failure can make this lookup
  // fail.
  winsim::failCall("GetModuleHandleExA");
  EXPECT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               static_cast<LPCSTR>(dlsym(library, "luaopen_tovrel")), &module),
            FALSE);
  EXPECT_EQ(module, nullptr);
}

} // namespace

// The library's entry point and the simulated module lookup that pins it (native build: the
// library is opened as a shared object).
#include <windows.h>

#include "winsim/control.h"
#include "winsim/module_control.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

using EntryPoint = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);

struct Library : testing::Test {
  void *library = dlopen(MODULE_FILE, RTLD_NOW);
  void SetUp() override { ASSERT_NE(library, nullptr) << dlerror(); }
  void TearDown() override { winsim::resetCalls(); }
};

TEST_F(Library, ProcessAttachTurnsThreadNotificationsOffAndNothingElse) {
  auto entry = reinterpret_cast<EntryPoint>(dlsym(library, "DllMain"));
  ASSERT_NE(entry, nullptr);
  HINSTANCE self = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x1234});
  EXPECT_EQ(entry(self, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(winsim::threadCallsDisabledFor(), self);
  for (DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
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
  ASSERT_EQ(
      GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         static_cast<LPCSTR>(address), &module),
      TRUE);
  EXPECT_NE(module, nullptr);
  EXPECT_TRUE(winsim::isPinned(address));
  dlclose(library);
  dlclose(library);
  void *again = dlopen(MODULE_FILE, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(again, nullptr) << "the library was unloaded";
  library = again;
}

TEST_F(Library, LookupsThatFindNoModuleFail) {
  static const char notInAModule[4] = {};
  HMODULE module = reinterpret_cast<HMODULE>(std::uintptr_t{1});
  int onHeap = 0;
  EXPECT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               reinterpret_cast<LPCSTR>(&onHeap), &module),
            FALSE);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, notInAModule, &module), FALSE)
      << "only lookups by address are simulated";
  winsim::failCall("GetModuleHandleExA");
  EXPECT_EQ(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               static_cast<LPCSTR>(dlsym(library, "luaopen_tovrel")), &module),
            FALSE);
  EXPECT_EQ(module, nullptr);
}

} // namespace

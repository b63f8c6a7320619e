#include "winsim/module.h"
#include "winsim/control.h"
#include "winsim/module_control.h"

#include <dlfcn.h>
#include <string>
#include <vector>

namespace winsim {
namespace {

HMODULE lastDisabled;

std::vector<std::string> &pinned() {
  static std::vector<std::string> files;
  return files;
}

// The file of the shared object that holds address, or null.
const char *fileHolding(const void *address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0)
    return nullptr;
  return info.dli_fname;
}

} // namespace

HMODULE threadCallsDisabledFor() { return lastDisabled; }

bool isPinned(const void *address) {
  const char *file = fileHolding(address);
  if (file == nullptr)
    return false;
  for (const std::string &f : pinned())
    if (f == file)
      return true;
  return false;
}

} // namespace winsim

BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
  if (winsim::enter("DisableThreadLibraryCalls") || module == nullptr)
    return FALSE;
  winsim::lastDisabled = module;
  return TRUE;
}

BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE *module) {
  if (module)
    *module = nullptr;
  if (winsim::enter("GetModuleHandleExA") || module == nullptr ||
      !(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS))
    return FALSE;
  const char *file = winsim::fileHolding(name);
  if (file == nullptr)
    return FALSE;
  int mode = RTLD_NOW | RTLD_NOLOAD;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN)
    mode |= RTLD_NODELETE;
  void *h = dlopen(file, mode);
  if (h == nullptr)
    return FALSE;
  // Like the platform, a lookup that neither pins nor asks for an unchanged count holds a
  // reference; UNCHANGED_REFCOUNT gives it back at once.
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) &&
      !(flags & GET_MODULE_HANDLE_EX_FLAG_PIN))
    dlclose(h);
  if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN)
    winsim::pinned().emplace_back(file);
  *module = reinterpret_cast<HMODULE>(h);
  return TRUE;
}

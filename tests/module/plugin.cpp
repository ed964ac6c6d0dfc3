/*
 * Finds the plugin beside the running binary and owns one dlopen handle to it.
 */
#include "plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace rodo::test {

std::filesystem::path pluginPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "librodo.so";
}

Plugin::Plugin() {
  handle_ = dlopen(pluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) ADD_FAILURE() << "dlopen: " << dlerror();
}

Plugin::~Plugin() { unload(); }

bool Plugin::unload() {
  if (!handle_) return false;
  const bool ok = dlclose(handle_) == 0;
  // Cleared even when dlclose fails, so the destructor never closes twice and symbol() answers
  // null afterwards.
  handle_ = nullptr;
  return ok;
}

void* Plugin::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace rodo::test

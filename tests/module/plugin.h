// Loads the real librodo.so with dlopen, from the folder of the test binary
// (where the build puts it), as the application does.
#pragma once

#include <filesystem>
#include <string>

namespace rodo::test {

std::filesystem::path pluginPath();

class Plugin {
 public:
  Plugin();  // fails the test (ADD_FAILURE) when the library cannot be loaded
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;
  bool loaded() const { return handle_ != nullptr; }
  // Unloads now; answers whether dlclose succeeded.
  bool unload();
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace rodo::test

// Loading the registers module, librodo.so. Loading it announces its class
// functions to the run-time environment.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace rodo::app {

// The module to load: the file named by the environment variable
// RODO_PLUGIN when set (a full path only), else librodo.so beside the running
// executable or, installed, in the plugin folder relative to it (lib/rodo/).
// Empty, with a Polish `error`, when no such file may be named.
std::filesystem::path pluginFile(std::string* error);

// A loaded module. It stays loaded until the process ends: the windows and
// classes it made refer to its code until the very last moment.
class Plugin {
 public:
  // Loads the file; null with a Polish `error` when it cannot be loaded or
  // others than its owner may write it.
  static std::unique_ptr<Plugin> load(const std::filesystem::path& file, std::string* error);

  const std::filesystem::path& file() const { return file_; }

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  // Made only by load().
  Plugin(Key, std::filesystem::path file, void* handle) : file_(std::move(file)), handle_(handle) {}

 private:
  std::filesystem::path file_;
  void* handle_;
};

}  // namespace rodo::app

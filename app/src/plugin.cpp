#include "rodo/app/plugin.h"

#include <dlfcn.h>
#include <cstdlib>
#include <system_error>

namespace rodo::app {

std::filesystem::path pluginFile() {
  if (const char* env = std::getenv("RODO_PLUGIN"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path folder = ec ? std::filesystem::current_path(ec) : self.parent_path();
  // Beside the executable in the build tree; an installed rodo has it in a
  // folder of its own.
  const std::filesystem::path beside = folder / "librodo.so";
  const std::filesystem::path installed = folder / RODO_INSTALLED_PLUGIN_DIR / "librodo.so";
  if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec))
    return installed.lexically_normal();
  return beside;
}

std::unique_ptr<Plugin> Plugin::load(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "Nie można załadować modułu rejestrów „" + file.string() + "”: " + why;
    return nullptr;
  };
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return fail("plik nie istnieje");
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return fail(why ? why : "nieznany błąd");
  }
  return std::make_unique<Plugin>(Key{}, file, handle);
}

}  // namespace rodo::app

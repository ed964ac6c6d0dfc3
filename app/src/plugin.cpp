#include "rodo/app/plugin.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

#include "rodo/data/output_file.h"
#include "rodo/runtime/text.h"

namespace rodo::app {

std::filesystem::path pluginFile(std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return std::filesystem::path();
  };
  // Only a full path: a bare name would be looked for along the library
  // path, wherever that leads.
  if (const char* env = std::getenv("RODO_PLUGIN"); env && *env) {
    const std::filesystem::path given = env;
    if (!given.is_absolute())
      return fail("Zmienna RODO_PLUGIN musi podawać pełną ścieżkę modułu rejestrów (od „/”), a podaje " +
                  quote(given.string()) + "; moduł nie został załadowany.");
    return given;
  }
  // Never the working directory: whoever can write there would choose the
  // code this program runs.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !self.is_absolute())
    return fail(
        "Nie można ustalić folderu programu (/proc/self/exe), więc moduł rejestrów nie został załadowany. "
        "Podaj pełną ścieżkę modułu w zmiennej RODO_PLUGIN.");
  const std::filesystem::path folder = self.parent_path();
  // Beside the executable in the build tree; an installed rodo has it in a
  // folder of its own.
  const std::filesystem::path beside = folder / "librodo.so";
  const std::filesystem::path installed = folder / RODO_INSTALLED_PLUGIN_DIR / "librodo.so";
  if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec))
    return installed.lexically_normal();
  return beside;
}

namespace {

// Nobody but this user or root may change a folder on the way to the
// module: another could put a module of theirs in its place. A folder others
// may write is safe only with the sticky bit and the entry this user's or
// root's (then nobody else may rename or remove it).
std::string unsafeFolder(const std::filesystem::path& folder, const struct stat& st, const struct stat& entry) {
  if (!data::trustedOwner(st.st_uid))
    return "folder " + quote(folder.string()) + " należy do innego użytkownika, więc mógłby on podmienić moduł";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !((st.st_mode & S_ISVTX) && data::trustedOwner(entry.st_uid)))
    return "folder " + quote(folder.string()) +
           " mogą zmieniać inni użytkownicy (prawo zapisu dla grupy lub innych), więc mogliby podmienić moduł; "
           "popraw prawa dostępu (chmod go-w) albo przenieś moduł";
  return {};
}

}  // namespace

std::unique_ptr<Plugin> Plugin::load(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "Nie można załadować modułu rejestrów „" + file.string() + "”: " + why;
    return nullptr;
  };
  // Code that others may change is not run with this user's rights: not the
  // file, not a folder or a link on the way to it. The file is loaded by its
  // real path, which nobody else can change after the check.
  std::string why;
  const std::filesystem::path real = data::realPathThroughOwnLinks(file, why, unsafeFolder);
  if (!why.empty()) return fail(why);
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) return fail("plik nie istnieje");
  if (!data::trustedOwner(st.st_uid)) return fail("plik należy do innego użytkownika, więc mógłby on podmienić moduł");
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return fail(
        "plik mogą zmieniać także inni użytkownicy (prawo zapisu dla grupy lub innych); popraw prawa "
        "dostępu (chmod go-w)");
  void* handle = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    return fail(reason ? reason : "nieznany błąd");
  }
  return std::make_unique<Plugin>(Key{}, file, handle);
}

}  // namespace rodo::app

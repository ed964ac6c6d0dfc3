#include "rodo/app/database_file.h"

#include <QDir>
#include <QStandardPaths>
#include <system_error>
#include <unistd.h>

namespace rodo::app {
namespace {

std::string quoted(const std::filesystem::path& p) { return "„" + p.string() + "”"; }

}  // namespace

std::filesystem::path defaultDatabaseFile() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return std::filesystem::path(folder.toStdString()) / "rodo.sqlite";
}

std::string prepareDefaultFolder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  if (QDir().mkpath(QString::fromStdString(folder.string()))) return {};
  return "Nie można utworzyć folderu danych programu " + quoted(folder) + ".";
}

std::string checkDatabaseFile(const std::filesystem::path& file, bool readOnly) {
  if (file.empty()) return "Nie podano pliku bazy danych.";
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(status))
    return quoted(file) + " jest folderem, a nie plikiem bazy danych.";
  if (std::filesystem::exists(status)) {
    if (::access(file.c_str(), R_OK) != 0) return "Brak uprawnień do odczytu pliku bazy danych " + quoted(file) + ".";
    if (!readOnly && ::access(file.c_str(), W_OK) != 0) return "Brak uprawnień do zapisu pliku bazy danych " + quoted(file) + ".";
    return {};
  }
  std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
  if (ec) folder = file.parent_path();
  if (!std::filesystem::is_directory(folder, ec))
    return "Folder " + quoted(folder) + " nie istnieje; nie można w nim utworzyć bazy danych " + quoted(file) + ".";
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "Brak uprawnień do utworzenia bazy danych w folderze " + quoted(folder) + ".";
  return {};
}

}  // namespace rodo::app

/*
 * Places the default database in the user's application data folder and creates that folder on
 * request.
 */
#include "rodo/app/database_file.h"

#include <QDir>
#include <QStandardPaths>

#include "rodo/runtime/text.h"

namespace rodo::app {

std::filesystem::path defaultDatabaseFile() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return std::filesystem::path(folder.toStdString()) / "rodo.sqlite";
}

// Returns an empty string on success. A folder that already exists counts as success, so repeated
// calls do no harm.
std::string prepareDefaultFolder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  if (QDir().mkpath(QString::fromStdString(folder.string()))) return {};
  return "Nie można utworzyć folderu danych programu " + quote(folder.string()) + ".";
}

}  // namespace rodo::app

/*
 * Keeps a list of database files in the settings, newest first, with paths made canonical so that
 * one file is not listed twice.
 */
#include "rodo/app/recent_databases.h"

namespace rodo::app {
namespace {

const QString kKey = QStringLiteral("bazy/ostatnie");

}  // namespace

QStringList recentDatabases(const QSettings& settings) { return settings.value(kKey).toStringList(); }

void rememberDatabase(QSettings& settings, const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
  if (ec) canonical = std::filesystem::absolute(file, ec);
  const QString path = QString::fromStdString(canonical.string());
  QStringList recent = recentDatabases(settings);
  // Moves a known path to the front: a, b, c becomes c, a, b when c is remembered.
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentDatabases) recent.removeLast();
  settings.setValue(kKey, recent);
}

// Skips paths that are no regular file now but leaves them in the list.
std::optional<std::filesystem::path> lastDatabase(const QSettings& settings) {
  for (const QString& path : recentDatabases(settings)) {
    std::error_code ec;
    const std::filesystem::path file = path.toStdString();
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

}  // namespace rodo::app

// The database files the user opened in a window (with --db or from the
// File menu), most recent first, remembered per user between runs: the
// next start without --db opens the last of them that still exists.
#pragma once

#include <QSettings>
#include <QStringList>
#include <filesystem>
#include <optional>

namespace rodo::app {

inline constexpr int kRecentDatabases = 8;

// Their canonical paths, most recent first.
QStringList recentDatabases(const QSettings& settings);
// Puts the file first (once), keeping at most kRecentDatabases.
void rememberDatabase(QSettings& settings, const std::filesystem::path& file);
// The most recent one that still exists as a file.
std::optional<std::filesystem::path> lastDatabase(const QSettings& settings);

}  // namespace rodo::app

// The environment of a rodo a test runs as another process, as a user would
// run it: offscreen, with `home` as its home, data and settings folder, and
// the plugin found beside the program.
#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

namespace rodo::test {

inline QProcessEnvironment rodoEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home);
  env.insert("XDG_DATA_HOME", QDir(home).filePath("data"));
  env.insert("XDG_CONFIG_HOME", QDir(home).filePath("config"));
  env.remove("RODO_PLUGIN");
  return env;
}

}  // namespace rodo::test

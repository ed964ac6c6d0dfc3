// Loading and unloading the real plugin. A binary of its own, since the
// other module tests keep the plugin loaded for the whole process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "class_names.h"
#include "plugin.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"

namespace rodo::test {
namespace {

std::set<std::string> names() {
  const auto all = announcedNames();
  return {all.begin(), all.end()};
}

TEST(PluginLoading, LoadAnnouncesTheClassFunctionsOnlyAndUnloadWithdrawsThem) {
  // A host class function that counts its calls: loading must create no class.
  int parentCalls = 0;
  for (const char* host : {"Modul", "Plan", "OknoEdycji", "PolePrzegladarki"})
    announce(host, [&parentCalls](Args) -> Value {
      ++parentCalls;
      throw Error("brak klasy w teście");
    });
  const std::set<std::string> before = names();
  {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded());
    std::set<std::string> added;
    for (const std::string& n : names())
      if (!before.count(n)) added.insert(n);
    EXPECT_EQ(added, std::set<std::string>(std::begin(kClassFunctions), std::end(kClassFunctions)));
    EXPECT_EQ(parentCalls, 0);
    for (const char* fn : kClassFunctions) EXPECT_NE(plugin.symbol(fn), nullptr) << fn;
    ASSERT_TRUE(plugin.unload());
  }
  EXPECT_EQ(names(), before);
  EXPECT_EQ(parentCalls, 0);
}

TEST(PluginLoading, ExportsNothingButTheClassFunctions) {
  // The dynamic symbol table of the library, read the way the loader does.
  const std::string command = "nm -D --defined-only " + pluginPath().string();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    std::istringstream in(line);
    std::string address, type, name;
    in >> address >> type >> name;
    if (!name.empty()) exported.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0) << "nm is needed to read the symbols";
  EXPECT_EQ(exported, std::set<std::string>(std::begin(kClassFunctions), std::end(kClassFunctions)));
}

}  // namespace
}  // namespace rodo::test

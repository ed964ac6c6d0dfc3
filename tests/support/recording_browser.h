// Puts a subclass in place of the host's browser class PROSTAPRZEGLADARKA for
// as long as it lives; the subclass notes the arguments of every addColumn
// and hands them on to the real browser.
#pragma once

#include <vector>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"

namespace rodo::test {

class RecordingBrowser {
 public:
  RecordingBrowser() : real_(call("PROSTAPRZEGLADARKA")) {
    ClassPtr recording = Class::create(real_.asClass()->name(), real_.asClass());
    recording->addMethod("addColumn", MethodKind::Instance, [this](const Value& self, Args args) {
      columns.emplace_back(args.begin(), args.end());
      return sendFrom(real_.asClass(), self, "addColumn", args);
    });
    recording->close();
    announce("PROSTAPRZEGLADARKA", [recording](Args) { return Value(recording); });
  }
  ~RecordingBrowser() {
    const Value real = real_;
    announce("PROSTAPRZEGLADARKA", [real](Args) { return real; });
  }
  RecordingBrowser(const RecordingBrowser&) = delete;
  RecordingBrowser& operator=(const RecordingBrowser&) = delete;

  std::vector<std::vector<Value>> columns;  // the arguments of each addColumn

 private:
  Value real_;
};

}  // namespace rodo::test

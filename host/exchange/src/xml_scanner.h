// A small pull scanner for the big, plain XML of an XLSX sheet (elements,
// attributes, text; comments, processing instructions and CDATA), several
// times faster than QXmlStreamReader on it. Names come without their
// namespace prefix. A document type declaration (entities) is refused, and
// so is any entity but the five of XML and character references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zip_entry.h"

namespace rodo::exchange::detail {

class XmlScanner {
 public:
  enum class Token { Start, End, Text, Done };

  XmlScanner(const ZipFile& zip, const std::string& name, std::uint64_t limit, Progress progress = {});
  ~XmlScanner();
  XmlScanner(const XmlScanner&) = delete;
  XmlScanner& operator=(const XmlScanner&) = delete;

  // The next token: an element's start (an empty element gives Start and
  // then End), its end, a run of text, or the end of the part.
  Token next();
  std::string_view name() const { return name_; }
  // The decoded text of a Text token.
  const std::string& text() const { return text_; }
  // An attribute of the last Start, decoded; empty when it has none.
  std::string_view attribute(std::string_view name) const;

 private:
  bool more();  // unpacks the next piece; false at the end of the part
  [[noreturn]] void damaged(const std::string& why) const;
  // Decodes entities of raw[from, to) onto out.
  void decode(std::string_view raw, std::string& out) const;
  // Index of `what` at or after `from`, reading more as needed; npos at the end.
  std::size_t find(std::string_view what, std::size_t from);

  const ZipFile& zip_;
  std::string part_;
  zip_file_t* file_ = nullptr;
  std::uint64_t limit_, size_, read_ = 0;
  Progress progress_;
  std::string buffer_;
  std::size_t at_ = 0;
  bool pendingEnd_ = false;
  std::string name_, text_;
  std::vector<std::pair<std::string, std::string>> attributes_;
};

}  // namespace rodo::exchange::detail

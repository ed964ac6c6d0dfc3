// A small pull scanner for the big, plain XML of an XLSX sheet (elements,
// attributes, text; comments, processing instructions and CDATA), several
// times faster than QXmlStreamReader on it. Names come without their
// namespace prefix. A document type declaration (entities) is refused, and
// so is any entity but the five of XML and character references; so are an
// end tag that does not close the element open, elements nested deeper than
// kMaxDepth and a tag longer than kTagLimit. A run of text comes in pieces,
// so that however long it is, the scanner holds little of it.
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
  // then End), its end, a run of text (a long one as several Text tokens in
  // a row, to be joined), or the end of the part.
  Token next();
  std::string_view name() const { return name_; }
  // The decoded text of a Text token.
  const std::string& text() const { return text_; }
  // An attribute of the last Start, decoded; empty when it has none.
  std::string_view attribute(std::string_view name) const;
  // The Error of a part damaged as `why` says.
  [[noreturn]] void damaged(const std::string& why) const;

 private:
  bool more();  // unpacks the next piece; false at the end of the part
  // Decodes entities of raw[from, to) onto out.
  void decode(std::string_view raw, std::string& out) const;
  // Index of `what` at or after `from`, reading more as needed; npos at the
  // end. What is held from at_ on may grow to `limit` (what it is: `kind`).
  std::size_t find(std::string_view what, std::size_t from, std::size_t limit, const char* kind);
  // Refuses a construct from at_ on that has grown past `limit`.
  void holdAtMost(std::size_t limit, const char* kind) const;
  Token endOf(std::string_view qualified);

  const ZipFile& zip_;
  std::string part_;
  ZipPart file_;
  std::uint64_t limit_, size_, read_ = 0;
  Progress progress_;
  std::string buffer_;
  std::size_t at_ = 0;
  bool pendingEnd_ = false;
  std::string name_, text_;
  std::vector<std::pair<std::string, std::string>> attributes_;
  // The qualified names of the open elements, one after another, and where
  // each starts.
  std::string open_;
  std::vector<std::size_t> openAt_;
};

// The longest tag the scanner takes, and the longest comment or processing
// instruction; a CDATA section, being text, may be as long as a cell's text.
inline constexpr std::size_t kTagLimit = 1u << 20;

}  // namespace rodo::exchange::detail

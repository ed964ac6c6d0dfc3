/*
 * Reads an XML part of a package as a stream of tokens, holding only a window of it in memory.
 * Each next() works on buffer_ from at_ onwards and calls more() when the window ends inside a
 * construct. The name, text and attributes it leaves behind are overwritten by later calls, so a
 * caller copies what it wants to keep. Open element names are stacked in open_ and openAt_,
 * against which endOf() checks each end tag. Malformed input, a passed limit and a cancelled
 * progress all end in an exception.
 */
#include "xml_scanner.h"

#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"
#include "sheet_bounds.h"

namespace rodo::exchange::detail {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Names are matched without their prefix, so "x:row" and "row" are the same to a caller; the
// namespace behind a prefix is not looked up.
std::string_view localName(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// U+0142 takes the two-byte branch: 0x142 >> 6 is 5, giving C5, and the low six bits are 2, giving
// 82. The caller has already refused surrogates and values above 0x10FFFF.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

XmlScanner::XmlScanner(const ZipFile& zip, const std::string& name, std::uint64_t limit, Progress progress)
    : zip_(zip), part_(name), limit_(limit), progress_(std::move(progress)) {
  file_ = zip.open(name, limit_, size_);
  if (!more()) damaged("część jest pusta");
  // A byte order mark can stand only at the very start, so it is stepped over here, once.
  if (buffer_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
}

XmlScanner::~XmlScanner() = default;

void XmlScanner::damaged(const std::string& why) const { throw damagedPart(zip_, part_, why); }

// Measures from at_, the start of the construct being read, to the end of the window. Called
// before reading on, it stops an unclosed construct from growing the buffer without end.
void XmlScanner::holdAtMost(std::size_t limit, const char* kind) const {
  if (buffer_.size() - at_ > limit) damaged(std::string(kind) + " dłuższy niż " + megabytes(limit));
}

// Moves the contents of buffer_, so each index and view into it is stale after a call, even one
// that returns false at the end of the part. Callers keep offsets from at_, which becomes 0.
bool XmlScanner::more() {
  // What was read is dropped; what is still to be read moves to the front.
  buffer_.erase(0, at_);
  at_ = 0;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kPiece);
  const zip_int64_t n = zip_fread(file_.get(), buffer_.data() + had, kPiece);
  if (n < 0) damaged("błąd rozpakowania");
  buffer_.resize(had + static_cast<std::size_t>(n));
  if (n == 0) return false;
  read_ += static_cast<std::uint64_t>(n);
  // Tested on the bytes really unpacked, piece by piece.
  if (read_ > limit_) throw zip_.tooBig(part_, limit_);
  if (progress_ && size_ > 0 && !progress_(std::min(1.0, static_cast<double>(read_) / static_cast<double>(size_))))
    throw Cancelled();
  return true;
}

// The returned index is valid for the buffer as it is now, even if it moved meanwhile; the
// construct still starts at at_. At the end of the part the result is npos, which callers report
// as damage.
std::size_t XmlScanner::find(std::string_view what, std::size_t from, std::size_t limit, const char* kind) {
  for (;;) {
    const std::size_t i = buffer_.find(what, from);
    if (i != std::string::npos) return i;
    holdAtMost(limit, kind);
    const std::size_t keep = at_;
    // The first position not yet tried. With 100 bytes held and "-->" sought, the search resumes
    // at 98, so a delimiter cut between two pieces is still found.
    const std::size_t searched = buffer_.size() >= what.size() ? buffer_.size() - what.size() + 1 : 0;
    if (!more()) return std::string::npos;
    // more() moved the unread part to the front.
    from = std::max(from, searched) - keep;
  }
}

// Goes through the text once and does not decode its own output: "&amp;lt;" gives "&lt;", not "<".
// The input must hold whole entities, which next() sees to when it cuts a text run.
void XmlScanner::decode(std::string_view raw, std::string& out) const {
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t end = raw.find(';', i);
    if (end == std::string_view::npos) damaged("niezakończona encja");
    const std::string_view entity = raw.substr(i + 1, end - i - 1);
    if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "amp")
      out += '&';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x';
      std::uint32_t cp = 0;
      const std::string_view digits = entity.substr(hex ? 2 : 1);
      // Eight digits at most fit in 32 bits, even FFFFFFFF in hex, so the sum below cannot wrap
      // before the range test.
      if (digits.empty() || digits.size() > 8) damaged("nieprawidłowy znak");
      for (const char c : digits) {
        const int d = c >= '0' && c <= '9'          ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
        if (d < 0) damaged("nieprawidłowy znak");
        cp = cp * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
      }
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) damaged("nieprawidłowy znak");
      appendUtf8(out, cp);
    } else {
      damaged("nieznana encja &" + std::string(entity.substr(0, 20)) + ";");
    }
    i = end;
  }
}

// A missing attribute and an empty one both come back as an empty view. The view is good until the
// next start tag; of attributes with the same local name the first is found.
std::string_view XmlScanner::attribute(std::string_view name) const {
  for (const auto& [n, v] : attributes_)
    if (n == name) return v;
  return {};
}

XmlScanner::Token XmlScanner::endOf(std::string_view qualified) {
  if (openAt_.empty()) damaged("znacznik </" + std::string(qualified.substr(0, 40)) + "> bez otwierającego");
  // The names stand end to end: inside worksheet and sheetData, open_ is "worksheetsheetData" and
  // openAt_ holds 0 and 9, so the innermost name runs from 9 to the end. The comparison includes
  // the prefix, and must come before the resize that cuts the name off.
  const std::string_view open = std::string_view(open_).substr(openAt_.back());
  if (open != qualified)
    damaged("znacznik </" + std::string(qualified.substr(0, 40)) + "> nie zamyka <" + std::string(open.substr(0, 40)) +
            ">");
  open_.resize(openAt_.back());
  openAt_.pop_back();
  name_.assign(localName(qualified));
  return Token::End;
}

XmlScanner::Token XmlScanner::next() {
  // The second half of an element such as <c/>: its name is still in name_, and it was never put
  // on the stack, so endOf() is not involved.
  if (pendingEnd_) {
    pendingEnd_ = false;
    return Token::End;
  }
  for (;;) {
    if (at_ >= buffer_.size() && !more()) {
      if (!openAt_.empty()) damaged("dokument XML urywa się");
      return Token::Done;
    }
    if (buffer_[at_] != '<') {
      // At most a piece or so of the run at a time.
      std::size_t end = buffer_.find('<', at_);
      while (end == std::string::npos && buffer_.size() - at_ < kPiece && more()) end = buffer_.find('<', at_);
      if (end == std::string::npos) {
        // A long run comes out as several Text tokens, so a caller has to join them.
        end = buffer_.size();
        // An entity the piece cuts in two waits for the next piece (unless
        // the run starts with it: then it has no end).
        const std::size_t amp = buffer_.rfind('&');
        if (amp != std::string::npos && amp > at_ && buffer_.find(';', amp) == std::string::npos) end = amp;
      }
      decode(std::string_view(buffer_).substr(at_, end - at_), text_);
      at_ = end;
      return Token::Text;
    }
    // Enough of the construct to tell what it is.
    while (buffer_.size() - at_ < 9 && more()) {
    }
    // Taken only after the reading above, since more() would leave the view dangling. Nine bytes
    // are enough for the longest opening tested, "<![CDATA[".
    const std::string_view head = std::string_view(buffer_).substr(at_);
    if (head.rfind("<?", 0) == 0) {
      const std::size_t end = find("?>", at_ + 2, kTagLimit, "znacznik");
      if (end == std::string::npos) damaged("dokument XML urywa się");
      at_ = end + 2;
      continue;
    }
    if (head.rfind("<!--", 0) == 0) {
      // The search starts past the opening, so the dashes of "<!-->" do not close the comment they
      // open.
      const std::size_t end = find("-->", at_ + 4, kTagLimit, "komentarz");
      if (end == std::string::npos) damaged("dokument XML urywa się");
      at_ = end + 3;
      continue;
    }
    // Must be tested before the general "<!" below, which would refuse it. The content is passed
    // on undecoded, as an & in CDATA is plain text.
    if (head.rfind("<![CDATA[", 0) == 0) {
      const std::size_t end = find("]]>", at_ + 9, kCellTextLimit, "tekst CDATA");
      if (end == std::string::npos) damaged("dokument XML urywa się");
      text_.assign(buffer_, at_ + 9, end - at_ - 9);
      at_ = end + 3;
      return Token::Text;
    }
    // With no document type a file cannot define entities of its own, so decode() needs only the
    // five predefined names and character numbers.
    if (head.rfind("<!", 0) == 0) damaged("deklaracja typu dokumentu nie jest dozwolona");
    // A tag ends at the first '>' outside quotes.
    std::size_t end = at_ + 1;
    char quoteChar = 0;
    for (;; ++end) {
      if (end >= buffer_.size()) {
        // Kept relative to at_, because more() moves the tag to the front of the buffer.
        const std::size_t offset = end - at_;
        holdAtMost(kTagLimit, "znacznik");
        if (!more()) damaged("dokument XML urywa się");
        end = at_ + offset;
      }
      const char c = buffer_[end];
      if (quoteChar) {
        if (c == quoteChar) quoteChar = 0;
      } else if (c == '"' || c == '\'') {
        quoteChar = c;
      } else if (c == '>') {
        break;
      }
    }
    // A view into buffer_ that stays valid to the end of this call: moving at_ does not touch the
    // bytes, and nothing below reads on.
    const std::string_view tag = std::string_view(buffer_).substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    if (!tag.empty() && tag[0] == '/') {
      std::size_t n = 1;
      while (n < tag.size() && !isSpace(tag[n])) ++n;
      return endOf(tag.substr(1, n - 1));
    }
    const bool empty = !tag.empty() && tag.back() == '/';
    const std::string_view body = empty ? tag.substr(0, tag.size() - 1) : tag;
    std::size_t i = 0;
    while (i < body.size() && !isSpace(body[i])) ++i;
    if (i == 0) damaged("element bez nazwy");
    const std::string_view qualified = body.substr(0, i);
    name_.assign(localName(qualified));
    attributes_.clear();
    while (i < body.size()) {
      while (i < body.size() && isSpace(body[i])) ++i;
      if (i >= body.size()) break;
      const std::size_t eq = body.find('=', i);
      if (eq == std::string_view::npos) damaged("atrybut bez wartości");
      // Blanks around the equals sign are allowed. In r = "B2", counted from the name, eq is 2,
      // nameEnd goes back to 1, q reaches 4 and close is 7.
      std::size_t nameEnd = eq;
      while (nameEnd > i && isSpace(body[nameEnd - 1])) --nameEnd;
      std::size_t q = eq + 1;
      while (q < body.size() && isSpace(body[q])) ++q;
      if (q >= body.size() || (body[q] != '"' && body[q] != '\'')) damaged("atrybut bez cudzysłowu");
      const std::size_t close = body.find(body[q], q + 1);
      if (close == std::string_view::npos) damaged("atrybut bez cudzysłowu");
      std::string value;
      decode(body.substr(q + 1, close - q - 1), value);
      attributes_.emplace_back(std::string(localName(body.substr(i, nameEnd - i))), std::move(value));
      i = close + 1;
    }
    pendingEnd_ = empty;
    if (!empty) {
      if (openAt_.size() == static_cast<std::size_t>(kMaxDepth))
        damaged("elementy zagnieżdżone głębiej niż " + std::to_string(kMaxDepth) + " poziomów");
      // The depth limit alone would not bound the memory, as each of the open names may be long.
      if (open_.size() + qualified.size() > kTagLimit)
        damaged("nazwy otwartych elementów dłuższe niż " + megabytes(kTagLimit));
      openAt_.push_back(open_.size());
      open_.append(qualified);
    }
    return Token::Start;
  }
}

}  // namespace rodo::exchange::detail

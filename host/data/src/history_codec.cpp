/*
 * Turns history entries into the exact bytes they are stored and hashed as, and reads those bytes
 * back. Field changes become length-prefixed names and tagged values; contentDigest hashes that
 * text together with the wording, and chainDigest hashes the previous link, the entry's columns
 * and the content digest, so a change to one entry shows in the links computed after it. The
 * encoding is part of the stored data: altering it would make entries already written hash
 * differently. Decoders accept text that may be damaged and answer with nothing or with a fallback
 * value.
 */
#include "history_codec.h"

#include <openssl/evp.h>

#include <charconv>
#include <memory>

#include "rodo/runtime/value.h"

namespace rodo::data::history {
namespace {

// Each kind with its stored code and its description for people.
struct KindName {
  Kind kind;
  std::string_view code, description;
};
constexpr KindName kKinds[] = {
    {Kind::New, "nowy", "Nowy rekord"},
    {Kind::Save, "zmiana", "Zmiana"},
    {Kind::Clone, "klon", "Kopia rekordu"},
    {Kind::Delete, "usuniecie", "Usunięcie"},
    {Kind::Rename, "slownik", "Zmiana nazwy w słowniku"},
    {Kind::Import, "import", "Import"},
    {Kind::Restore, "przywrocenie", "Przywrócenie"},
    {Kind::Erase, "wymazanie", "Usunięcie trwałe"},
    {Kind::Handling, "obsluga", "Obsługa naruszenia"},
};

// The algorithm fetched once and a context per thread: fetching it for each
// hash takes the library's locks, which costs more than a short hash.
Digest sha256(std::string_view bytes) {
  // Initialised on the first call and kept for the life of the process. A failed fetch is kept as
  // well, so later calls throw too.
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  // Reused by the thread's next hash; EVP_DigestInit_ex2 starts it afresh, so nothing carries over
  // even after a call that threw.
  thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  Digest d{};
  unsigned int size = 0;
  if (!algorithm || !ctx || EVP_DigestInit_ex2(ctx.get(), algorithm, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), d.data(), &size) != 1)
    throw Error("Nie można obliczyć skrótu SHA-256 (biblioteka kryptograficzna).");
  return d;
}

// The longest 64-bit number takes 20 characters with its sign, so the buffer holds any of them and
// the error code needs no check. 12 is appended as "2:12".
void appendNumber(std::string& out, long long n) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  appendEncoded(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Raw bytes without a length: a digest has a fixed 32, so the fields after it still start at a
// known place.
void appendDigest(std::string& out, const Digest& d) { out.append(reinterpret_cast<const char*>(d.data()), d.size()); }

// Reads enc(s) at `at`, moving past it; nothing when malformed.
std::optional<std::string_view> readEncoded(std::string_view text, std::size_t& at) {
  std::size_t length = 0;
  const char* begin = text.data() + at;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), length);
  // Also refuses a length that overflows or has a minus sign; `at` moves only on success.
  if (ec != std::errc() || end == begin || end == text.data() + text.size() || *end != ':') return std::nullopt;
  const auto start = static_cast<std::size_t>(end - text.data()) + 1;
  // Compared by subtraction, since start + length could wrap around for a huge stored length. The
  // colon lies inside the text, so start is at most its size.
  if (length > text.size() - start) return std::nullopt;
  // For "3:abc1:x" read from 0, the length is 3 and start is 2, so "abc" is returned and `at`
  // becomes 5, where the next item begins.
  at = start + length;
  return text.substr(start, length);
}

}  // namespace

std::string_view code(Kind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.code;
  return {};
}

std::string_view describe(Kind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.description;
  return {};
}

std::optional<Kind> kindOf(std::string_view text) {
  for (const KindName& k : kKinds)
    if (k.code == text) return k.kind;
  return std::nullopt;
}

void appendEncoded(std::string& out, std::string_view s) {
  out += std::to_string(s.size());
  out += ':';
  out += s;
}

// The leading letter keeps the type and tells an empty text ("T") or an empty date ("D") from no
// value at all (""). The date 2024-03-05 becomes "D20240305".
std::string encodeValue(const std::optional<Value>& value) {
  if (!value) return {};
  if (value->isDate()) {
    const Date d = value->asDate();
    if (d.isEmpty()) return "D";
    std::string iso = d.iso();  // YYYY-MM-DD
    return "D" + iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
  }
  if (value->isLogical()) return value->asLogical() ? "L1" : "L0";
  return "T" + value->toText();
}

std::optional<Value> decodeValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string_view rest = text.substr(1);
  switch (text[0]) {
    case 'T':
      return Value(std::string(rest));
    case 'L':
      return Value(rest == "1");
    case 'D': {
      // A bare "D", any other wrong length and an impossible date all read as the empty date.
      if (rest.size() != 8) return Value(Date());
      const std::string iso =
          std::string(rest.substr(0, 4)) + "-" + std::string(rest.substr(4, 2)) + "-" + std::string(rest.substr(6, 2));
      return Value(Date::fromIso(iso).value_or(Date()));
    }
    default:
      // With an unknown letter the whole text is kept, that letter included, so the stored content
      // stays visible.
      return Value(std::string(text));
  }
}

// A field A going from no value to the text x gives "1:A0:2:Tx". The lengths let names and values
// contain colons or digits without being escaped.
std::string encodeChanges(const std::vector<FieldChange>& changes) {
  std::string out;
  for (const FieldChange& c : changes) {
    appendEncoded(out, c.field);
    appendEncoded(out, encodeValue(c.before));
    appendEncoded(out, encodeValue(c.after));
  }
  return out;
}

// All or nothing: each read runs only if the one before it succeeded, and one broken item discards
// the whole list. An empty text is a valid, empty list.
std::optional<std::vector<FieldChange>> decodeChanges(std::string_view text) {
  std::vector<FieldChange> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto name = readEncoded(text, at);
    const auto before = name ? readEncoded(text, at) : std::nullopt;
    const auto after = before ? readEncoded(text, at) : std::nullopt;
    if (!after) return std::nullopt;
    out.push_back({std::string(*name), decodeValue(*before), decodeValue(*after)});
  }
  return out;
}

std::string encodeNumbers(const std::vector<long long>& numbers) {
  std::string out;
  for (long long n : numbers) out += (out.empty() ? "" : ",") + std::to_string(n);
  return out;
}

// Stops at the first thing that is not a number and keeps those before it. The character after
// each number is skipped unchecked; after the last one `at` passes the end, which ends the loop.
std::vector<long long> decodeNumbers(std::string_view text) {
  std::vector<long long> out;
  std::size_t at = 0;
  while (at < text.size()) {
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), n);
    if (ec != std::errc()) break;
    out.push_back(n);
    at = static_cast<std::size_t>(end - text.data()) + 1;
  }
  return out;
}

void appendContentInput(std::string& out, std::string_view changes, std::string_view wording) {
  appendEncoded(out, changes);
  appendEncoded(out, wording);
}

// The order and form of these fields define the link, so checking a stored entry must supply the
// same values in the same sequence.
void appendChainInput(std::string& out, const Digest& previous, const Row& row, const Digest& content) {
  appendDigest(out, previous);
  appendNumber(out, row.number);
  appendNumber(out, row.when);
  appendEncoded(out, row.who);
  appendEncoded(out, row.table);
  appendNumber(out, row.recno);
  appendEncoded(out, row.kind);
  appendNumber(out, row.source);
  appendDigest(out, content);
}

Digest contentDigest(std::string_view changes, std::string_view wording) {
  // One buffer per thread, cleared but reused, so that hashing many entries need not allocate for
  // each.
  thread_local std::string input;
  input.clear();
  appendContentInput(input, changes, wording);
  return sha256(input);
}

Digest chainDigest(const Digest& previous, const Row& row, const Digest& content) {
  thread_local std::string input;
  input.clear();
  appendChainInput(input, previous, row, content);
  return sha256(input);
}

std::string hex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(64, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // The high four bits come first: the byte 167 is 10 * 16 + 7 and gives "a7".
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return out;
}

std::optional<Digest> fromHex(std::string_view text) {
  // Each byte's value as a hex digit, -1 for any other.
  static constexpr auto kNibbles = [] {
    // Indexed by unsigned char, so every byte of a damaged text has a slot. Uppercase letters stay
    // at -1, which leaves each digest a single accepted spelling.
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (int c = 0; c < 10; ++c) t[static_cast<std::size_t>('0' + c)] = static_cast<signed char>(c);
    for (int c = 0; c < 6; ++c) t[static_cast<std::size_t>('a' + c)] = static_cast<signed char>(10 + c);
    return t;
  }();
  if (text.size() != 64) return std::nullopt;
  Digest d{};
  for (std::size_t i = 0; i < d.size(); ++i) {
    const int hi = kNibbles[static_cast<unsigned char>(text[2 * i])];
    const int lo = kNibbles[static_cast<unsigned char>(text[2 * i + 1])];
    if (hi < 0 || lo < 0) return std::nullopt;
    d[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return d;
}

}  // namespace rodo::data::history

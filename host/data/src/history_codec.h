// The canonical encoding of history entries and their SHA-256 chain, as
// rodo/data/history.h states it: what the recording writes, and what the
// reading and the check of the chain decode and hash again.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rodo/data/history.h"
#include "rodo/runtime/value.h"

namespace rodo::data::history {

using Digest = std::array<unsigned char, 32>;

// enc(s): the byte count in decimal, ':', the bytes.
void appendEncoded(std::string& out, std::string_view s);

// One value as ZMIANY holds it ("T..", "D..", "L1"/"L0", "" for none).
std::string encodeValue(const std::optional<Value>& value);
std::optional<Value> decodeValue(std::string_view text);

// ZMIANY of a change: enc(name) enc(old) enc(new) per field.
std::string encodeChanges(const std::vector<FieldChange>& changes);
// Nothing when the text is not such a list (altered by hand).
std::optional<std::vector<FieldChange>> decodeChanges(std::string_view text);

// ZMIANY of an erasure: the numbers of the entries erased, "1,5,9".
std::string encodeNumbers(const std::vector<long long>& numbers);
std::vector<long long> decodeNumbers(std::string_view text);

// The stored columns of an entry that the chain hashes (the texts held by
// the caller).
struct Row {
  long long number = 0;
  long long when = 0;
  std::string_view who;
  std::string_view table;
  long long recno = 0;
  std::string_view kind;
  long long source = 0;
};

// The bytes each hash is taken of, appended to `out`, and the hashes.
void appendContentInput(std::string& out, std::string_view changes, std::string_view wording);
void appendChainInput(std::string& out, const Digest& previous, const Row& row, const Digest& content);
Digest contentDigest(std::string_view changes, std::string_view wording);
Digest chainDigest(const Digest& previous, const Row& row, const Digest& content);

std::string hex(const Digest& digest);
// Nothing for anything but 64 lowercase hex digits.
std::optional<Digest> fromHex(std::string_view text);

std::optional<Kind> kindOf(std::string_view code);

}  // namespace rodo::data::history

// What a reader builds of a sheet, bounded whatever the file holds: a small
// file can say "this 4 MB text in each of 16,384 columns" or "this row a
// million times", and the import keeps what a reader hands over. The text
// of a cell, the text of the whole sheet and its cells are counted before
// they are built; a file past them is refused with a Polish rodo::Error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace rodo::exchange::detail {

inline constexpr std::uint64_t kCellTextLimit = 64ull << 20;
inline constexpr std::uint64_t kSheetTextLimit = 256ull << 20;
// Cells of the rows handed over, the empty ones between them counted too.
inline constexpr std::uint64_t kSheetCellLimit = 1ull << 24;

class SheetBudget {
 public:
  explicit SheetBudget(std::filesystem::path file) : file_(std::move(file)) {}

  // Counts `times` copies of a text of `bytes` (a cell's or a row's).
  void text(std::uint64_t bytes, std::uint64_t times = 1);
  // Counts `times` copies of a row of `count` cells.
  void cells(std::uint64_t count, std::uint64_t times = 1);
  // Refuses the text of a cell in `row` once it grows past kCellTextLimit.
  void cellText(std::uint64_t bytes, long long row) const;

 private:
  std::filesystem::path file_;
  std::uint64_t text_ = 0, cells_ = 0;
};

// The whole number a file writes, within [low, high]; nothing for what is no
// number, a fraction or out of that range (high below 2^53).
std::optional<long long> wholeIn(std::string_view text, long long low, long long high);

}  // namespace rodo::exchange::detail

// The SQL of a sort order, for both engines: its ORDER BY, and the keyset
// conditions that walk it from a record on or count the records in front of
// one. An order is its key and the record number. A date's key is the column
// itself, so that its index (the column and the record number) answers the
// walks and counts alone; an empty date is NULL and sorts before every date,
// and since a comparison with NULL is never true, the conditions take the
// empty dates in or leave them out by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rodo/tables/tables.h"
#include "view_sql.h"

namespace rodo::data {

struct OrderKey {
  std::string key;        // the SQL of the key (sortExpression, pgSortExpression)
  bool nullable = false;  // a date: NULL when empty
};

// The key of a table's order `order` (1 = its first sort field) on the
// engine of `dialect`.
OrderKey orderKey(Dialect dialect, const tables::Table& table, int order);

// PostgreSQL: the key of an order as its index holds it (a step's
// sortIndexSql): pgSortExpression, a date with its empty ones first.
std::string pgSortIndexKey(const tables::Table& table, int order);

// "key, RECNO", walked the other way "key DESC, RECNO DESC"; on PostgreSQL
// with the empty dates first as the index holds them.
std::string orderBySql(Dialect dialect, const OrderKey& order, bool ascending);

// One piece of the records past a record: a condition that one range of the
// order's index answers. `whenKeyNull` says for which record's key the piece
// holds records at all (nullopt: for every key).
struct KeysetPiece {
  std::string where;
  std::optional<bool> whenKeyNull;
};

// How the rest of a record's own key and the keys beyond it are sought:
// apart, each by a plain comparison (SQLite answers a row-value comparison
// by scanning all equal keys; PostgreSQL counts plain comparisons faster),
// or by one row-value comparison (a PostgreSQL walk: one range of the index,
// read only as far as the page needs).
enum class Seek { Apart, RowValue };

// The records past the record of key `key` and number `recno` (both SQL:
// parameters, or a subquery), walking the order ascending or not, as
// disjoint pieces in the walk's order. The records in front of a record are
// those past it walking the other way.
std::vector<KeysetPiece> keysetPieces(Seek seek, const OrderKey& order, bool ascending, const std::string& key,
                                      const std::string& recno);

// The pieces that hold records for a record whose key is (or is not) NULL,
// when the engine knows it.
std::vector<std::string> keysetPieces(Seek seek, const OrderKey& order, bool ascending, const std::string& key,
                                      const std::string& recno, bool keyIsNull);

// A piece as one condition whatever the key: guarded by a test of the key,
// which the engine evaluates once.
std::string guardedPiece(const KeysetPiece& piece, const std::string& key);

}  // namespace rodo::data

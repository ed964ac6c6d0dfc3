/*
 * Builds the SQL text that sorts a table and walks it from a given record, for either engine. The
 * ORDER BY and the index key both start from orderKey, whose nullable flag decides where empty
 * dates are placed; the keyset pieces take the same OrderKey and rely on that placing.
 */
#include "order_sql.h"

#include "pg_schema.h"
#include "sqlite_schema.h"

namespace rodo::data {

OrderKey orderKey(Dialect dialect, const tables::Table& table, int order) {
  OrderKey out;
  out.key = dialect == Dialect::Sqlite ? sortExpression(table, order) : pgSortExpression(table, order);
  // Order 0 has no sort field, so its key counts as never NULL; order 1 reads sortFields[0].
  if (order > 0)
    out.nullable =
        tables::findField(table, table.sortFields[static_cast<std::size_t>(order - 1)])->kind == tables::Kind::Date;
  return out;
}

std::string pgSortIndexKey(const tables::Table& table, int order) {
  const OrderKey key = orderKey(Dialect::Postgres, table, order);
  return key.key + (key.nullable ? " NULLS FIRST" : "");
}

std::string orderBySql(Dialect dialect, const OrderKey& order, bool ascending) {
  // The record number is unique, so it needs no second key.
  if (order.key == "RECNO") return ascending ? "RECNO" : "RECNO DESC";
  std::string nulls;
  // PostgreSQL sorts NULL as the largest value, SQLite as the smallest; only the former has to be
  // told.
  if (order.nullable && dialect == Dialect::Postgres) nulls = ascending ? " NULLS FIRST" : " NULLS LAST";
  return order.key + (ascending ? "" : " DESC") + nulls + (ascending ? ", RECNO" : ", RECNO DESC");
}

std::vector<KeysetPiece> keysetPieces(Seek seek, const OrderKey& order, bool ascending, const std::string& key,
                                      const std::string& recno) {
  const std::string& k = order.key;
  const std::string after = ascending ? " > " : " < ";
  std::vector<KeysetPiece> out;
  const std::optional<bool> dated = order.nullable ? std::optional(false) : std::nullopt;
  // The rest of the record's own key, then the keys beyond it.
  if (seek == Seek::RowValue) {
    out.push_back({"(" + k + ", RECNO)" + after + "(" + key + ", " + recno + ")", dated});
  } else {
    out.push_back({k + " = " + key + " AND RECNO" + after + recno, dated});
    out.push_back({k + after + key, dated});
  }
  // Ascending on a date D, Apart gives: D = key with a higher RECNO, D IS NULL with a higher
  // RECNO, D > key, D IS NOT NULL. A dated record uses the first and third, an empty one the
  // second and fourth.
  if (!order.nullable) return out;
  // The empty dates come first walking up and last walking down.
  out.insert(out.begin() + 1, {k + " IS NULL AND RECNO" + after + recno, true});
  // Walking down from an empty date nothing lies beyond the other empty ones, so the last piece is
  // for dated keys.
  if (ascending)
    out.push_back({k + " IS NOT NULL", true});
  else
    out.push_back({k + " IS NULL", false});
  return out;
}

std::vector<std::string> keysetPieces(Seek seek, const OrderKey& order, bool ascending, const std::string& key,
                                      const std::string& recno, bool keyIsNull) {
  std::vector<std::string> out;
  for (KeysetPiece& p : keysetPieces(seek, order, ascending, key, recno))
    if (!p.whenKeyNull || *p.whenKeyNull == keyIsNull) out.push_back(std::move(p.where));
  return out;
}

std::string guardedPiece(const KeysetPiece& piece, const std::string& key) {
  if (!piece.whenKeyNull) return piece.where;
  return key + (*piece.whenKeyNull ? " IS NULL" : " IS NOT NULL") + " AND " + piece.where;
}

}  // namespace rodo::data

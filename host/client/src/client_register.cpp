/*
 * Reads and changes the table of clients, each time through a short-lived work area that gives the
 * caller's own area back. Names are compared without trailing blanks but otherwise exactly, so
 * "Nowak  " equals "Nowak" while "nowak" is another client. Changes are made under a lock on the
 * record.
 */
#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>

#include "rodo/client/client.h"
#include "rodo/data/database.h"

namespace rodo::client {
namespace {

// KLIENCI open in a work area of its own for as long as this lives; the work
// area that was current before is current again afterwards.
class ClientArea {
 public:
  // The current number must be read before open() makes another area current. Members are
  // initialised in the order of their declaration, so previous_ has to stay declared ahead of
  // area_.
  explicit ClientArea(data::Database& db) : db_(db), previous_(db.currentNumber()), area_(db.open(kTable)) {}
  ~ClientArea() {
    try {
      db_.close(area_.number());
      // There may have been no area before, or it may have been closed meanwhile.
      if (previous_ > 0 && db_.area(previous_)) db_.select(previous_);
    } catch (const std::exception&) {
      // Closing our own area cannot meaningfully fail; nothing to restore.
    }
  }
  ClientArea(const ClientArea&) = delete;
  ClientArea& operator=(const ClientArea&) = delete;

  data::WorkArea& operator*() { return area_; }
  data::WorkArea* operator->() { return &area_; }

  // Moves to the client of that name; false (at the end) when there is none.
  bool find(std::string_view name) {
    const std::string_view wanted = trimTrailingBlanks(name);
    for (area_.goTop(); !area_.atEnd(); area_.skip(1))
      if (trimTrailingBlanks(area_.field(kNameField).toText()) == wanted) return true;
    return false;
  }

 private:
  data::Database& db_;
  int previous_;
  data::WorkArea& area_;
};

}  // namespace

std::vector<std::string> clientNames(data::Database& db) {
  std::vector<QString> names;
  {
    ClientArea area(db);
    for (area->goTop(); !area->atEnd(); area->skip(1)) {
      // Held in a variable because `trimmed` is a view into it.
      const std::string name = area->field(kNameField).toText();
      const std::string_view trimmed = trimTrailingBlanks(name);
      if (!trimBlanks(trimmed).empty())
        names.push_back(QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size())));
    }
  }
  QCollator collator{QLocale(QLocale::Polish, QLocale::Poland)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Case is ignored for the order alone; the comparison after it is exact, so "Nowak" and "nowak"
  // both stay.
  std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator(a, b); });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const QString& n : names) out.push_back(n.toStdString());
  return out;
}

bool addClient(data::Database& db, const std::string& name) {
  const std::string_view trimmed = trimTrailingBlanks(name);
  if (trimBlanks(trimmed).empty()) return false;
  ClientArea area(db);
  if (area.find(trimmed)) return false;
  // Covers the append and the naming together: commit() is reached only once the new record has
  // its name. Declared after the area, it also ends before the area closes.
  data::Database::Transaction transaction(db);
  const long long record = area->append();
  if (!db.tryLock(kTable, record)) return false;
  try {
    area->setField(kNameField, Value(std::string(trimmed)));
  } catch (...) {
    db.unlock(kTable, record);
    throw;
  }
  db.unlock(kTable, record);
  transaction.commit();
  return true;
}

bool removeClient(data::Database& db, const std::string& name) {
  ClientArea area(db);
  if (!area.find(name)) return false;
  const long long record = area->recno();
  if (!db.tryLock(kTable, record)) return false;
  // The lock is given back on both ways out, or the record would stay held after a failure.
  try {
    area->deleteCurrent();
  } catch (...) {
    db.unlock(kTable, record);
    throw;
  }
  db.unlock(kTable, record);
  return true;
}

}  // namespace rodo::client

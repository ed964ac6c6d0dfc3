#include "history_log.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "catalog.h"
#include "engine.h"
#include "field_values.h"
#include "history_codec.h"
#include "host_sql.h"
#include "rodo/data/database.h"
#include "rodo/runtime/clock.h"

namespace rodo::data {
namespace {

using history::Kind;

// Rows of one INSERT: enough to save the round trips of a long rename, few
// enough for either engine's limit on parameters.
constexpr std::size_t kBatch = 64;

constexpr const char* kLastEntry = "SELECT NR, SKROT FROM rodo_historia ORDER BY NR DESC LIMIT 1";

bool adds(Kind kind) {
  return kind == Kind::New || kind == Kind::Clone || kind == Kind::Import || kind == Kind::Restore;
}

// A field naming a dictionary entry whose record carries a wording (a text
// field beyond its name): a consent's kind and the kind's text.
struct WordingSource {
  std::size_t field = 0;
  const tables::Table* dictionary = nullptr;
  std::size_t text = 0;
};

std::optional<WordingSource> wordingSource(const tables::Table& table) {
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    const tables::Field& f = table.fields[i];
    if (f.dictionary.empty()) continue;
    const tables::Table* dictionary = findTable(f.dictionary);
    if (!dictionary) continue;
    for (std::size_t j = 1; j < dictionary->fields.size(); ++j)
      if (dictionary->fields[j].kind == tables::Kind::Description) return WordingSource{i, dictionary, j};
  }
  return std::nullopt;
}

std::string trimmedText(const Value& v) {
  return v.isText() ? std::string(trimTrailingBlanks(v.asText())) : std::string();
}

std::string localUser() {
  std::string login;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) login = pw->pw_name;
  if (login.empty())
    if (const char* user = std::getenv("USER")) login = user;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return (login.empty() ? "?" : login) + "@" + (host[0] ? std::string(host) : std::string("?"));
}

}  // namespace

HistoryLog::HistoryLog(Database& db, Engine& engine) : db_(db), engine_(engine) {}

const std::string& HistoryLog::who() {
  if (!who_) {
    HostSql sql(db_);
    if (sql.postgres()) {
      const auto rows = sql.run("SELECT current_user, host(inet_client_addr())");
      const std::string address = rows.empty() || !rows[0][1] ? "lokalnie" : *rows[0][1];
      who_ = (rows.empty() ? std::string("?") : rows[0][0].value_or("?")) + "@" + address;
    } else {
      who_ = localUser();
    }
  }
  return *who_;
}

HistoryLog::Change* HistoryLog::open(const tables::Table& table, long long recno) {
  const auto it = open_.find({tableSlot(table), recno});
  return it == open_.end() ? nullptr : &changes_[it->second];
}

HistoryLog::Change& HistoryLog::add(const tables::Table& table, long long recno, Kind kind, bool open) {
  if (open) open_[{tableSlot(table), recno}] = changes_.size();
  Change& c = changes_.emplace_back();
  c.table = &table;
  c.recno = recno;
  c.kind = kind;
  return c;
}

void HistoryLog::beforeWrite(const tables::Table& table, long long recno, const std::vector<Value>* row) {
  if (open(table, recno)) return;
  std::vector<Value> stored;
  if (row) {
    stored = *row;
  } else if (!engine_.readCurrent(table, recno, stored)) {
    return;  // no such record: the write fails
  }
  Change& c = add(table, recno, Kind::Save, true);
  c.before = stored;
  c.after = std::move(stored);
}

void HistoryLog::wrote(const tables::Table& table, long long recno, std::size_t field, const Value& stored) {
  if (Change* c = open(table, recno); c && field < c->after.size()) c->after[field] = stored;
}

void HistoryLog::appended(const tables::Table& table, long long recno) {
  Change& c = add(table, recno, Kind::New, true);
  for (const tables::Field& f : table.fields) c.after.push_back(emptyValue(f));
}

bool HistoryLog::relabel(const tables::Table& table, long long recno, Kind kind, long long source) {
  Change* c = open(table, recno);
  if (!c || !adds(c->kind)) return false;
  c->kind = kind;
  c->source = source;
  return true;
}

void HistoryLog::deleting(const tables::Table& table, long long recno, const std::vector<Value>& last) {
  open_.erase({tableSlot(table), recno});
  add(table, recno, Kind::Delete, false).before = last;
}

void HistoryLog::inserted(const tables::Table& table, Kind kind, const std::vector<std::vector<Value>>& records,
                          const std::vector<long long>& recnos, long long source) {
  for (std::size_t i = 0; i < records.size() && i < recnos.size(); ++i) {
    Change& c = add(table, recnos[i], kind, true);
    c.source = source;
    c.after = records[i];
  }
}

void HistoryLog::recorded(const tables::Table& table, long long recno, Kind kind,
                          std::vector<history::FieldChange> fields) {
  Change& c = add(table, recno, kind, false);
  c.fields = std::move(fields);
  c.given = true;
}

void HistoryLog::erased(const tables::Table& table, long long recno, const std::vector<long long>& numbers) {
  // What this transaction did to the record is gone with it.
  std::erase_if(changes_, [&](const Change& c) { return c.table == &table && c.recno == recno; });
  open_.clear();
  add(table, recno, Kind::Erase, false).numbers = numbers;
}

std::size_t HistoryLog::mark() {
  // Writes inside the savepoint start changes of their own, so that a
  // rollback to it takes exactly them back; flush joins them again.
  open_.clear();
  return changes_.size();
}

void HistoryLog::rollbackTo(std::size_t mark) {
  if (mark < changes_.size()) changes_.resize(mark);
  open_.clear();
}

void HistoryLog::clear() {
  changes_.clear();
  open_.clear();
}

namespace {

// The chain's lock on PostgreSQL; on SQLite the transaction holds the write
// lock already (BEGIN IMMEDIATE).
constexpr const char* kChainLock = "SELECT pg_advisory_xact_lock(1380926543, 1)";

// An entry about to be written, before it is numbered and linked.
struct Written {
  history::Row row;
  std::string changes;
  std::string wording;
};

using Last = HistoryLog::Last;

Last lastOf(const std::vector<SqlRow>& rows) {
  Last last;
  if (!rows.empty()) {
    last.number = HostSql::number(rows[0][0]);
    last.digest = history::fromHex(rows[0][1].value_or("")).value_or(history::Digest{});
  }
  return last;
}

// The lock, and under it the last entry: on PostgreSQL one round trip
// (and on SQLite the transaction holds the write lock already).
std::vector<SqlStatement> lockedLastEntry(bool postgres) {
  std::vector<SqlStatement> out;
  if (postgres) out.push_back({kChainLock, {}});
  out.push_back({kLastEntry, {}});
  return out;
}

// The statements writing the entries numbered and linked on from `last`,
// which becomes the last of them: each batch its values and its entries, on
// PostgreSQL as one statement. With `guessed`, the first entry's number is
// the one after `last` only while that is still the chain's last entry
// (there, with its link): otherwise it is none, and the statement fails.
std::vector<SqlStatement> entryStatements(bool postgres, const std::vector<Written>& written, Last& last,
                                          bool guessed = false) {
  std::vector<SqlStatement> out;
  auto insert = [&](std::size_t from, std::size_t count) {
    std::vector<SqlParam> params;
    auto bind = [&](SqlParam p) {
      params.push_back(std::move(p));
      return "?" + std::to_string(params.size());
    };
    std::vector<history::Row> rows;
    std::vector<std::string> contentDigests, links;
    const Last start = last;
    for (std::size_t k = 0; k < count; ++k) {
      const Written& w = written[from + k];
      history::Row& r = rows.emplace_back(w.row);
      r.number = ++last.number;
      const history::Digest content = history::contentDigest(w.changes, w.wording);
      last.digest = history::chainDigest(last.digest, r, content);
      contentDigests.push_back(history::hex(content));
      links.push_back(history::hex(last.digest));
    }
    std::string contents = "INSERT INTO rodo_historia_tresc (NR, ZMIANY, BRZMIENIE) VALUES ";
    for (std::size_t k = 0; k < count; ++k) {
      const Written& w = written[from + k];
      contents += (k ? ",(" : "(") + bind(rows[k].number) + "," + bind(w.changes) + "," + bind(w.wording) + ")";
    }
    std::vector<SqlParam> contentParams;
    if (!postgres) contentParams = std::exchange(params, {});
    std::string entries =
        "INSERT INTO rodo_historia (NR, KIEDY, KTO, TABELA, REKORD, RODZAJ, ZRODLO, SKROT_TRESCI, SKROT) VALUES ";
    for (std::size_t k = 0; k < count; ++k) {
      const history::Row& r = rows[k];
      const std::string number = guessed && from == 0 && k == 0
                                     ? "(SELECT NR + 1 FROM rodo_historia WHERE NR = " + bind(start.number) +
                                           " AND SKROT = " + bind(history::hex(start.digest)) + ")"
                                     : bind(r.number);
      entries += (k ? ",(" : "(") + number + "," + bind(r.when) + "," + bind(std::string(r.who)) + "," +
                 bind(std::string(r.table)) + "," + bind(r.recno) + "," + bind(std::string(r.kind)) + "," +
                 bind(r.source) + "," + bind(std::move(contentDigests[k])) + "," + bind(std::move(links[k])) + ")";
    }
    if (postgres) {
      out.emplace_back("WITH t AS (" + contents + ") " + entries, std::move(params));
    } else {
      out.emplace_back(std::move(contents), std::move(contentParams));
      out.emplace_back(std::move(entries), std::move(params));
    }
  };
  std::size_t at = 0;
  for (; written.size() - at >= kBatch; at += kBatch) insert(at, kBatch);
  for (; at < written.size(); ++at) insert(at, 1);
  return out;
}

}  // namespace

void HistoryLog::lockChain() {
  HostSql sql(db_);
  if (sql.postgres()) sql.run(kChainLock);
}

void HistoryLog::flush() {
  if (changes_.empty()) return;
  std::vector<Change> changes = std::move(changes_);
  clear();

  // One change per record and step: later writes of a record join the
  // change they continue; a record added and deleted again is no change.
  std::vector<Change> joined;
  std::vector<bool> dropped;
  std::map<Key, std::size_t> last;
  for (Change& c : changes) {
    if (c.given) {
      joined.push_back(std::move(c));
      dropped.push_back(false);
      continue;
    }
    const Key key{tableSlot(*c.table), c.recno};
    const auto it = last.find(key);
    if (c.kind == Kind::Save && it != last.end()) {
      joined[it->second].after = std::move(c.after);
      continue;
    }
    if (c.kind == Kind::Delete && it != last.end()) {
      const bool addedHere = adds(joined[it->second].kind);
      if (addedHere) dropped[it->second] = true;
      last.erase(it);
      if (addedHere) continue;
    }
    if (c.kind != Kind::Delete && c.kind != Kind::Erase) last[key] = joined.size();
    joined.push_back(std::move(c));
    dropped.push_back(false);
  }

  // A dictionary entry renamed, and the records the rename rewrote.
  std::map<std::pair<std::string_view, std::string>, std::string> renames;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    const Change& c = joined[i];
    if (dropped[i] || c.given || c.kind != Kind::Save || c.table->entry.empty() || !c.before) continue;
    if ((*c.before)[0] != c.after[0]) renames[{c.table->name, trimmedText((*c.before)[0])}] = trimmedText(c.after[0]);
  }

  std::vector<Written> written;
  std::map<std::pair<const tables::Table*, std::string>, std::string> wordings;
  const long long when = now().time_since_epoch().count();
  for (std::size_t i = 0; i < joined.size(); ++i) {
    Change& c = joined[i];
    if (dropped[i]) continue;
    std::vector<history::FieldChange> fields;
    const auto& defs = c.table->fields;
    if (c.kind == Kind::Erase) {
      // only the numbers erased
    } else if (c.given) {
      fields = std::move(c.fields);
      if (fields.empty()) continue;  // saved as it was
    } else if (c.kind == Kind::Delete) {
      for (std::size_t f = 0; f < defs.size(); ++f) fields.push_back({std::string(defs[f].name), (*c.before)[f], {}});
    } else if (adds(c.kind)) {
      for (std::size_t f = 0; f < defs.size(); ++f)
        if (c.after[f] != emptyValue(defs[f])) fields.push_back({std::string(defs[f].name), {}, c.after[f]});
    } else {
      bool renamed = true;
      for (std::size_t f = 0; f < defs.size(); ++f) {
        if ((*c.before)[f] == c.after[f]) continue;
        fields.push_back({std::string(defs[f].name), (*c.before)[f], c.after[f]});
        const auto r = defs[f].dictionary.empty()
                           ? renames.end()
                           : renames.find({findTable(defs[f].dictionary)->name, trimmedText((*c.before)[f])});
        renamed = renamed && r != renames.end() && r->second == trimmedText(c.after[f]);
      }
      if (fields.empty()) continue;  // saved as it was
      if (renamed) c.kind = Kind::Rename;
    }

    Written w;
    w.row = {0, when, who(), c.table->name, c.recno, history::code(c.kind), c.source};
    w.changes = c.kind == Kind::Erase ? history::encodeNumbers(c.numbers) : history::encodeChanges(fields);
    if (const auto source = wordingSource(*c.table); source && c.kind != Kind::Erase) {
      const std::vector<Value>& values = c.kind == Kind::Delete ? *c.before : c.after;
      const std::string name = trimmedText(values[source->field]);
      const auto key = std::make_pair(source->dictionary, name);
      auto known = wordings.find(key);
      if (known == wordings.end()) {
        std::string text;
        std::vector<Value> entry;
        if (!name.empty())
          if (const long long e = engine_.find(*source->dictionary, 0, Value(name), 0);
              e != 0 && engine_.readCurrent(*source->dictionary, e, entry))
            text = entry[source->text].toText();
        known = wordings.emplace(key, std::move(text)).first;
      }
      w.wording = known->second;
    }
    written.push_back(std::move(w));
  }
  if (written.empty()) return;

  HostSql sql(db_);
  if (sql.postgres() && guessing_ && written_) {
    // Nobody else wrote entries the last time this session looked: they are
    // linked on from the last one it wrote, sent with the COMMIT under the
    // chain's lock, without asking first. The server checks that it is
    // still the last (there, unchanged, and the number after it free: the
    // entries are numbered without gaps); when another session wrote
    // entries since, they are linked on from its last one instead.
    Last latest = *written_;
    const std::vector<SqlStatement> statements = entryStatements(true, written, latest, true);
    written_ = latest;
    sql.runAtCommit(kChainLock, {});
    sql.runAtCommitGuessed(statements, lockedLastEntry(true),
                           [this, kept = std::make_shared<std::vector<Written>>(std::move(written))](
                               const std::vector<std::vector<SqlRow>>& read) {
                             Last known = lastOf(read.back());
                             std::vector<SqlStatement> instead = entryStatements(true, *kept, known);
                             guessing_ = false;
                             written_ = known;
                             return instead;
                           });
    return;
  }
  Last latest = lastOf(sql.runAll(lockedLastEntry(sql.postgres())).back());
  // Guessing pays while the last entry stays this session's own.
  guessing_ = written_ && latest.number == written_->number && latest.digest == written_->digest;
  for (const auto& [text, params] : entryStatements(sql.postgres(), written, latest)) {
    if (sql.postgres())
      sql.runAtCommit(text, params);  // behind the changes, with the COMMIT
    else
      sql.run(text, params);
  }
  written_ = latest;
}

}  // namespace rodo::data

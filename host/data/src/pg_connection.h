// One libpq connection of the PostgreSQL engine: statements prepared once per
// text and run with text parameters, results copied out of libpq, every
// failure turned into a Polish rodo::Error, and a connection that the server
// dropped noticed (lost()) so that the engine can decide when to reconnect.
// Passwords never pass through here: a connection description that holds one
// is refused before libpq sees it, and libpq finds the password itself (in
// ~/.pgpass, a service file or PGPASSWORD).
#pragma once

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rodo::data {

// A text parameter; nothing stands for SQL NULL.
using PgParam = std::optional<std::string>;

// One statement and its parameters, for PgConnection::runAll.
struct PgStatement {
  std::string sql;
  std::vector<PgParam> params;
};

// The rows of one statement, as text (NULL as nothing).
class PgRows {
 public:
  explicit PgRows(PGresult* result) : result_(result) {}
  ~PgRows() { PQclear(result_); }
  PgRows(PgRows&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  PgRows(const PgRows&) = delete;
  PgRows& operator=(const PgRows&) = delete;
  PgRows& operator=(PgRows&& other) noexcept {
    if (this != &other) {
      PQclear(result_);
      result_ = other.result_;
      other.result_ = nullptr;
    }
    return *this;
  }

  int size() const { return PQntuples(result_); }
  int columns() const { return PQnfields(result_); }
  bool isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
  std::string text(int row, int column) const { return PQgetvalue(result_, row, column); }
  // The same, good while the rows last.
  std::string_view view(int row, int column) const {
    return {PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column))};
  }
  long long integer(int row, int column) const;
  // Rows the statement changed (UPDATE, DELETE, INSERT).
  long long changed() const;
  // The command tag, e.g. "COMMIT" or "ROLLBACK".
  std::string status() const { return PQcmdStatus(result_); }

 private:
  PGresult* result_;
};

// The connection description as given (key=value pairs or a postgresql://
// URI) or, for a bare name, "service=NAME". A Polish rodo::Error when it
// holds a password (with how to use ~/.pgpass instead) or cannot be read;
// the message never quotes the description itself.
std::string checkedConninfo(const std::string& conninfo);

class PgConnection {
 public:
  // Connects; Polish rodo::Error when the server cannot be reached, refuses
  // the login, has no such database, is too old or does not keep UTF-8.
  explicit PgConnection(const std::string& conninfo);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs one statement with parameters $1, $2, ...; the statement is
  // prepared on first use and kept for the session.
  PgRows run(const std::string& sql, const std::vector<PgParam>& params = {});
  // Runs the statements in order in one round trip (pipelined), each
  // prepared as run() prepares it. When one fails the rest do not run: the
  // failure is thrown as run() throws it, once every answer is in, with
  // `done` the number that ran.
  std::vector<PgRows> runAll(const std::vector<PgStatement>& statements, std::size_t& done);
  // Runs statements without parameters (several may be given at once);
  // answers the command tag of the last (e.g. "COMMIT", or "ROLLBACK" for a
  // COMMIT of a transaction that had failed).
  std::string exec(const std::string& sql);

  // Reads what the server sent meanwhile without waiting: true when another
  // session told of a committed change (see the schema's change notices)
  // since the last call. Marks the connection lost when it broke. Without
  // `poll`, only the notices already read with the answers of statements
  // count (no system call: what a row read from kept rows may afford).
  bool othersChanged(bool poll = true);

  // The SQLSTATE of the last statement that failed ("" when libpq gave none).
  const std::string& lastState() const { return lastState_; }

  // True once the server closed the connection or it broke.
  bool lost() const { return lost_; }
  // Connects again with the same description; false when that fails.
  bool reconnect();

  // "baza „x” na serwerze „y”" for messages: never a password.
  std::string describe() const;
  int backendPid() const { return PQbackendPID(conn_); }
  int serverVersion() const { return PQserverVersion(conn_); }

 private:
  void setUpSession();
  // The name of the statement prepared for the text (prepared now if new).
  const std::string& prepared(const std::string& sql);
  // The parameters as libpq takes them; a NUL in one is refused.
  static std::vector<const char*> values(const std::vector<PgParam>& params);
  [[noreturn]] void fail(PGresult* result);

  PGconn* conn_ = nullptr;
  void collectNotices();

  bool lost_ = false;
  std::string lastState_;
  bool noticed_ = false;                                   // a change notice of another session came in
  std::unordered_map<std::string, std::string> prepared_;  // text -> statement name
};

// The Polish message told when the connection is lost.
std::string lostConnectionMessage();

}  // namespace rodo::data

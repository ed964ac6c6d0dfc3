/*
 * Opens a PostgreSQL session through libpq, runs prepared statements on it one by one or in a
 * pipeline, and turns failures into Polish errors. A description is normalized and checked for a
 * password before the constructor connects with it, and the same session setup runs after
 * connecting and after reconnecting. Statement calls refuse to start once the connection is marked
 * lost; a failed result goes to one place that frees it, records its SQLSTATE and decides whether
 * the connection is gone. Change notices gather in a flag that is cleared when asked for.
 * Statement names belong to one server session, so reconnecting forgets them.
 */
#include "pg_connection.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"

namespace rodo::data {
namespace {

// The first line of a libpq or server message, without "FATAL:" and the like.
std::string firstLine(const char* message) {
  // A null message gives an empty string. Trailing blanks and full stops are cut because the
  // callers close the text with their own ".)".
  std::string s = message ? message : "";
  if (const auto nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
  for (const char* prefix : {"FATAL:  ", "ERROR:  "})
    if (s.rfind(prefix, 0) == 0) s.erase(0, std::strlen(prefix));
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}

// The SQLSTATE of the server's refusal in a verbose connection message
// ("FATAL:  28P01: ..."; the severity is in the server's language, the code
// never is); "" when the server sent none (it could not be reached).
std::string sqlstateOf(const std::string& message) {
  // In "FATAL:  28P01: ..." the separator is at 5, so the code starts at 8 and ": " must follow at
  // 13. The size test comes first because compare() throws when its start lies past the end. A ":
  // " that does not fit is skipped and the search goes on behind it.
  for (std::size_t at = message.find(":  "); at != std::string::npos; at = message.find(":  ", at + 1)) {
    const std::size_t code = at + 3;
    if (message.size() < code + 7 || message.compare(code + 5, 2, ": ") != 0) continue;
    const std::string state = message.substr(code, 5);
    if (std::all_of(state.begin(), state.end(),
                    [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }))
      return state;
  }
  return "";
}

// Begins with a blank because it is appended to a finished sentence.
const char* const kPgpassHint =
    " Hasło zapisz w pliku ~/.pgpass (prawa dostępu 0600), w wierszu postaci "
    "serwer:port:baza:użytkownik:hasło, albo w pliku usług pg_service.conf, i podaj tylko serwer, bazę i "
    "użytkownika.";

// Always throws and leaves the connection to the caller, who must finish it afterwards: the
// message is read from it here.
[[noreturn]] void refuseConnection(PGconn* conn, const std::string& where) {
  const std::string message = PQerrorMessage(conn);
  const std::string state = sqlstateOf(message);
  std::string told;
  // Tested before the codes: libpq gives up by itself when it has no password to send, so there
  // may be no SQLSTATE, and the last branch would blame the network.
  if (PQconnectionNeedsPassword(conn)) {
    told = "Serwer PostgreSQL " + where + " wymaga hasła, a nie znaleziono go." + kPgpassHint;
  } else if (state == "28P01" && PQconnectionUsedPassword(conn)) {
    told = "Serwer PostgreSQL " + where +
           " odmówił zalogowania: hasło jest nieprawidłowe. Popraw hasło w pliku ~/.pgpass albo poproś "
           "administratora serwera o dostęp.";
  } else if (state.rfind("28", 0) == 0 || state == "42501") {
    // No such role, no line of pg_hba.conf for it, a failed authentication,
    // no CONNECT privilege on the database.
    told = "Serwer PostgreSQL " + where +
           " odmówił zalogowania. Sprawdź nazwę użytkownika i hasło w pliku "
           "~/.pgpass albo poproś administratora serwera o dostęp.";
  } else if (state == "3D000") {
    told = "Na serwerze PostgreSQL " + where +
           " nie ma takiej bazy danych. Administrator musi ją utworzyć "
           "(createdb).";
  } else {
    // Takes the empty state and each code not named above; the detail added below tells them
    // apart.
    told = "Nie można połączyć się z serwerem PostgreSQL " + where +
           ". Sprawdź, czy serwer działa i czy komputer ma z nim połączenie.";
  }
  throw Error(told + " (Szczegóły: " + firstLine(message.c_str()) + ".)");
}

// Connects as PQconnectdbParams does, but with the server's messages
// verbose from the start, so that a refused login carries its SQLSTATE.
// Each wait for the server is bounded by the connection's connect_timeout.
PGconn* connectVerbose(const char* const* keys, const char* const* values) {
  // The final 1 lets libpq expand a dbname that is itself a description or a URI, which is how the
  // constructor passes the whole description.
  PGconn* conn = PQconnectStartParams(keys, values, 1);
  if (!conn) throw std::bad_alloc();
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  // Read back from the connection, so a connect_timeout in the description counts rather than the
  // default it overrode.
  int timeout = 0;
  if (PQconninfoOption* options = PQconninfo(conn)) {
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val) timeout = std::atoi(o->val);
    PQconninfoFree(options);
  }
  // libpq's protocol: before the first PQconnectPoll, act as if it had asked to wait for writing.
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (PQstatus(conn) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    // The socket is asked for in each round, since libpq may open another one while connecting,
    // for example for the next address.
    pollfd wait{PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    // The bound holds for one wait, not for the whole attempt: 10 gives 10000 ms each time, and
    // zero or less waits without limit.
    const int ready = ::poll(&wait, 1, timeout > 0 ? timeout * 1000 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // timed out: the status is still not OK
    state = PQconnectPoll(conn);
  }
  // Verbose text serves the login only; later failures are read field by field in fail().
  if (PQstatus(conn) == CONNECTION_OK) PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
  // Returned whether connected or not: the caller checks the status and owns the connection.
  return conn;
}

// Where the connection goes, from the parsed description: for messages made
// before a connection exists.
std::string target(const std::string& conninfo) {
  // A description that cannot be parsed gives null options, which the loop passes over, so the
  // answer is then "(domyślny)".
  char* err = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &err);
  PQfreemem(err);
  std::string host, db, service;
  for (PQconninfoOption* o = options; o && o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    // A host name wins over hostaddr whichever comes first: host overwrites, hostaddr only fills
    // an empty place.
    if (std::strcmp(o->keyword, "host") == 0 || (host.empty() && std::strcmp(o->keyword, "hostaddr") == 0))
      host = o->val;
    if (std::strcmp(o->keyword, "dbname") == 0) db = o->val;
    if (std::strcmp(o->keyword, "service") == 0) service = o->val;
  }
  PQconninfoFree(options);
  std::string out;
  if (!service.empty()) out = "(usługa " + quote(service) + ")";
  if (!db.empty()) out += std::string(out.empty() ? "" : " ") + "dla bazy " + quote(db);
  if (!host.empty()) out += std::string(out.empty() ? "" : " ") + "na serwerze " + quote(host);
  return out.empty() ? "(domyślny)" : out;
}

}  // namespace

std::string lostConnectionMessage() {
  return "Utracono połączenie z serwerem PostgreSQL. Zmiany, które nie zostały jeszcze zapisane, nie trafiły do "
         "bazy; to, co wpisano w formularzu, zostało zachowane. Spróbuj zapisać ponownie, gdy połączenie wróci.";
}

// NULL and a stored 0 both give 0; a caller that must tell them apart asks isNull() first.
long long PgRows::integer(int row, int column) const {
  return isNull(row, column) ? 0 : std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

// libpq gives an empty text for a command without a row count, such as BEGIN; that counts as 0.
long long PgRows::changed() const {
  const char* n = PQcmdTuples(result_);
  return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

namespace {

// The length of a postgresql:// or postgres:// prefix in any case (a URI's
// scheme has no case; libpq knows it in small letters only), 0 when none.
std::size_t uriSchemeLength(std::string_view text) {
  for (std::string_view scheme : {"postgresql://", "postgres://"}) {
    if (text.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == scheme[i];
    if (same) return scheme.size();
  }
  return 0;
}

// The description as libpq reads it: a URI's scheme in small letters, a
// bare name as the service of that name.
std::string normalized(std::string_view text) {
  std::string conninfo(text);
  // Only the scheme is lowered: names of databases and users behind it may depend on case.
  if (const std::size_t n = uriSchemeLength(text)) {
    for (std::size_t i = 0; i < n; ++i)
      conninfo[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(conninfo[i])));
    return conninfo;
  }
  if (text.find('=') != std::string_view::npos) return conninfo;
  // Quotes and backslashes are escaped so that the name stays one value: a'b becomes
  // service='a\'b'.
  conninfo = "service='";
  for (char c : text) {
    if (c == '\'' || c == '\\') conninfo += '\\';
    conninfo += c;
  }
  return conninfo + "'";
}

// Unreadable is kept apart from None so that a description libpq cannot parse is refused too, with
// its own message.
enum class Secret { None, Password, Unreadable };

// Whether the description holds a password, also inside a database name
// that is itself a description or a URI (libpq may expand it).
Secret secretIn(const std::string& conninfo, int depth = 0) {
  char* err = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &err);
  PQfreemem(err);  // it may quote the description: not shown
  if (!options) return Secret::Unreadable;
  Secret found = Secret::None;
  // Stops at the first finding, also an Unreadable from a nested description. For dbname='host=h
  // password=x' the value holds '=', so it is parsed in turn and gives Password; depth ends the
  // recursion after that one level.
  for (PQconninfoOption* o = options; o->keyword && found == Secret::None; ++o) {
    if (!o->val || !*o->val) continue;
    const std::string_view value = o->val;
    if (std::strcmp(o->keyword, "password") == 0)
      found = Secret::Password;
    else if (std::strcmp(o->keyword, "dbname") == 0 && depth == 0 &&
             (uriSchemeLength(value) > 0 || value.find('=') != std::string_view::npos))
      found = secretIn(normalized(value), depth + 1);
  }
  PQconninfoFree(options);
  return found;
}

}  // namespace

std::string checkedConninfo(const std::string& given) {
  const std::string text(trimBlanks(given));
  if (text.empty()) throw Error("Nie podano opisu połączenia z bazą PostgreSQL.");
  const std::string conninfo = normalized(text);
  // The check reads the normalized text, the very string that is returned for connecting.
  const Secret secret = secretIn(conninfo);
  if (secret == Secret::Unreadable)
    throw Error(
        "Nieprawidłowy opis połączenia z bazą PostgreSQL. Podaj pary klucz=wartość (np. „host=serwer dbname=rodo "
        "user=jan”), adres postgresql://serwer/baza albo nazwę usługi z pliku pg_service.conf.");
  if (secret == Secret::Password)
    throw Error(
        "Opis połączenia z bazą PostgreSQL zawiera hasło, a hasło nie może być podawane w wierszu "
        "poleceń (widzą je inni użytkownicy komputera)." +
        std::string(kPgpassHint));
  return conninfo;
}

PgConnection::PgConnection(const std::string& conninfo) {
  // Defaults first: the description given overrides them.
  const char* keys[] = {"connect_timeout",
                        "application_name",
                        "keepalives_idle",
                        "keepalives_interval",
                        "keepalives_count",
                        "dbname",
                        nullptr};
  // The description goes last, as dbname. With these keepalive values a silent server is given up
  // after about 30 + 3 * 10 = 60 seconds of idleness.
  const char* values[] = {"10", "rodo", "30", "10", "3", conninfo.c_str(), nullptr};
  conn_ = connectVerbose(keys, values);
  if (PQstatus(conn_) != CONNECTION_OK) {
    const std::string where = target(conninfo);
    // The destructor does not run for a constructor that throws, so the connection is finished
    // here, after its message has been read.
    try {
      refuseConnection(conn_, where);
    } catch (...) {
      PQfinish(conn_);
      conn_ = nullptr;
      throw;
    }
  }
  try {
    setUpSession();
  } catch (...) {
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

PgConnection::~PgConnection() {
  if (conn_) PQfinish(conn_);
}

void PgConnection::setUpSession() {
  // libpq gives version 10.0 as 100000 and 9.6 as 90600.
  if (PQserverVersion(conn_) < 100000)
    throw Error("Serwer PostgreSQL " + describe() + " jest w zbyt starej wersji; potrzebna jest wersja 10 lub nowsza.");
  const char* encoding = PQparameterStatus(conn_, "server_encoding");
  if (!encoding || std::strcmp(encoding, "UTF8") != 0)
    throw Error("Baza danych " + describe() + " nie używa kodowania UTF-8 (używa " + quote(encoding ? encoding : "?") +
                "), więc nie przechowa polskich liter. Administrator musi utworzyć ją z kodowaniem UTF8.");
  // A null result makes fail() report a lost connection.
  if (PQsetClientEncoding(conn_, "UTF8") != 0) fail(nullptr);
  // Dates always travel as ISO text; a save never waits for another user's
  // row forever.
  exec("SET DateStyle = 'ISO, YMD'; SET lock_timeout = '15s'; LISTEN rodo_zmiany");
}

void PgConnection::fail(PGresult* result) {
  // Takes over the result and frees it on each way out; the texts needed are copied from it first.
  std::unique_ptr<PGresult, decltype(&PQclear)> owned(result, &PQclear);
  lastState_.clear();
  if (!result || PQstatus(conn_) != CONNECTION_OK) {
    lost_ = true;
    throw Error(lostConnectionMessage());
  }
  const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  const std::string state = code ? code : "";
  // Set before the throw, so that a caller catching the error can ask lastState(). It stays empty
  // when there was no result or the connection broke.
  lastState_ = state;
  const std::string detail = firstLine(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
  auto is = [&](const char* prefix) { return state.rfind(prefix, 0) == 0; };
  std::string message;
  // These codes tell that the server is ending or refusing the session; they can arrive while
  // libpq still shows the connection as good, so the code decides.
  if (is("08") || state == "57P01" || state == "57P02" || state == "57P03") {
    lost_ = true;
    throw Error(lostConnectionMessage());
  } else if (state == "55P03") {
    message = "Dane są zajęte przez innego użytkownika zbyt długo; spróbuj ponownie za chwilę.";
  } else if (state == "40P01" || state == "40001") {
    message = "Zapis zderzył się z zapisem innego użytkownika i został wycofany; spróbuj ponownie.";
  } else if (state == "25P02") {
    message = "Wcześniejsze polecenie tej transakcji nie powiodło się; zmiany zostaną wycofane.";
  } else if (state == "42501") {
    message = "Brak uprawnień w bazie danych " + describe() + "; poproś administratora serwera o dostęp.";
  } else if (is("53")) {
    message = "Serwerowi PostgreSQL zabrakło zasobów (miejsca na dysku albo pamięci); zmiany nie zostały zapisane.";
  } else if (state == "22021" || state == "22P05") {
    message = "Tekst zawiera znaki, których baza danych nie może przechować.";
  } else {
    message = "Serwer PostgreSQL odrzucił polecenie.";
  }
  throw Error(message + " (Szczegóły: " + (state.empty() ? "" : state + " ") + detail + ".)");
}

void PgConnection::collectNotices() {
  // A session that listens also hears its own notices; those are told by the backend's process
  // number and dropped.
  const int self = PQbackendPID(conn_);
  while (PGnotify* n = PQnotifies(conn_)) {
    if (n->be_pid != self) noticed_ = true;
    PQfreemem(n);
  }
}

bool PgConnection::othersChanged(bool poll) {
  // PQconsumeInput takes in what has arrived without waiting. Once the connection is lost the
  // socket is left alone.
  if (poll && !lost_ && (PQconsumeInput(conn_) == 0 || PQstatus(conn_) != CONNECTION_OK)) lost_ = true;
  if (!lost_) collectNotices();
  // Reading clears the flag, so one notice is told once. A notice collected before the connection
  // broke is still told.
  const bool changed = noticed_;
  noticed_ = false;
  return changed;
}

const std::string& PgConnection::prepared(const std::string& sql) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    // Names run r1, r2 and so on. They stay unique because entries are never removed singly, only
    // all together on reconnecting.
    const std::string name = std::to_string(prepared_.size() + 1).insert(0, 1, 'r');
    PGresult* r = PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
    if (!r || PQresultStatus(r) != PGRES_COMMAND_OK) fail(r);
    PQclear(r);
    // Stored only after the server accepted it, so a refused text is prepared anew next time.
    // References into the map survive later insertions, which runAll() relies on.
    it = prepared_.emplace(sql, name).first;
  }
  return it->second;
}

std::vector<const char*> PgConnection::values(const std::vector<PgParam>& params) {
  std::vector<const char*> out;
  out.reserve(params.size());
  for (const PgParam& p : params) {
    // Parameters travel as C strings without lengths, so a NUL would cut the text short. The
    // pointers collected here are good only while params lives unchanged.
    if (p && p->find('\0') != std::string::npos)
      throw Error("Tekst zawiera znak NUL, którego baza PostgreSQL nie przechowuje.");
    out.push_back(p ? p->c_str() : nullptr);
  }
  return out;
}

PgRows PgConnection::run(const std::string& sql, const std::vector<PgParam>& params) {
  if (lost_) throw Error(lostConnectionMessage());
  const std::string& name = prepared(sql);
  const std::vector<const char*> v = values(params);
  PGresult* r = PQexecPrepared(conn_, name.c_str(), static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0);
  // No result at all counts as a fatal error, and fail() then gets null.
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) fail(r);
  collectNotices();  // libpq keeps those that came with the answer until asked
  return PgRows(r);
}

std::vector<PgRows> PgConnection::runAll(const std::vector<PgStatement>& statements, std::size_t& done) {
  // Set before anything can throw, so the caller can read it after a failure in preparing as well.
  done = 0;
  if (lost_) throw Error(lostConnectionMessage());
  std::vector<const std::string*> names;
  std::vector<std::vector<const char*>> params;
  // All texts are prepared before the pipeline opens, because PQprepare waits for its answer and
  // is not allowed inside one. A new text therefore costs a round trip of its own.
  for (const PgStatement& s : statements) {
    names.push_back(&prepared(s.sql));
    params.push_back(values(s.params));
  }
  // Drains what is left, leaves pipeline mode and returns null, so that fail(broken()) reports a
  // lost connection.
  auto broken = [&]() -> PGresult* {
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) {
      while (PGresult* r = PQgetResult(conn_)) PQclear(r);
      PQexitPipelineMode(conn_);
    }
    return nullptr;
  };
  if (PQenterPipelineMode(conn_) != 1) fail(broken());
  for (std::size_t i = 0; i < statements.size(); ++i)
    if (PQsendQueryPrepared(conn_, names[i]->c_str(), static_cast<int>(params[i].size()), params[i].data(), nullptr,
                            nullptr, 0) != 1)
      fail(broken());
  // The sync point ends the batch: after an error the server skips what follows up to it.
  if (PQpipelineSync(conn_) != 1) fail(broken());
  std::vector<PgRows> out;
  out.reserve(statements.size());
  // Keeps the first real error until all answers are read. If the second of three statements
  // fails, done is 1, the third comes back as aborted and is freed, and the error is thrown at the
  // end.
  PGresult* failed = nullptr;
  bool lostMidway = false;
  for (std::size_t i = 0; i < statements.size() && !lostMidway; ++i) {
    PGresult* r = PQgetResult(conn_);
    if (!r) {
      lostMidway = true;
      break;
    }
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
      out.emplace_back(r);
      ++done;
    } else if (status == PGRES_PIPELINE_ABORTED || failed) {
      PQclear(r);
    } else {
      failed = r;
    }
    // Each statement's answer ends with an empty one.
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
  }
  // The sync has an answer of its own, which must be read before pipeline mode can be left.
  if (!lostMidway) {
    PGresult* sync = PQgetResult(conn_);
    lostMidway = !sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC;
    PQclear(sync);
  }
  if (lostMidway || PQexitPipelineMode(conn_) != 1) {
    PQclear(failed);
    broken();
    fail(nullptr);
  }
  // Before the throw below, so that notices which came with the answers count even when a
  // statement failed.
  collectNotices();
  if (failed) fail(failed);
  return out;
}

std::string PgConnection::exec(const std::string& sql) {
  if (lost_) throw Error(lostConnectionMessage());
  // PQexec gives the result of the last statement run; an error stops the ones behind it.
  PGresult* r = PQexec(conn_, sql.c_str());
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) fail(r);
  // Copied before PQclear, which frees the tag along with the result.
  std::string tag = PQcmdStatus(r);
  PQclear(r);
  return tag;
}

bool PgConnection::reconnect() {
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) return false;
  // The names belonged to the old session; the new one knows none of them.
  prepared_.clear();
  // Cleared before the setup, since exec() refuses to run while the connection counts as lost. A
  // failed setup marks it lost again, so no statement runs in a session without its settings.
  lost_ = false;
  noticed_ = true;  // whatever happened meanwhile went unheard
  try {
    setUpSession();
  } catch (const Error&) {
    lost_ = true;
    return false;
  }
  return true;
}

std::string PgConnection::describe() const {
  std::string out = "„";
  out += PQdb(conn_);
  out += "” na serwerze „";
  const char* host = PQhost(conn_);
  out += host && *host ? host : "localhost";
  if (const char* port = PQport(conn_); port && *port) out += std::string(":") + port;
  out += "”";
  if (const char* user = PQuser(conn_); user && *user) out += " (użytkownik „" + std::string(user) + "”)";
  return out;
}

}  // namespace rodo::data

/*
 * Gathers what is due or overdue from four registers (breaches, authorizations, processing,
 * requests) into one list, the most urgent first, and words each item in Polish. attentionAt takes
 * the local day from `now` once and hands it on; each collector appends at most `limit` items and
 * reports how many more there are. The sort runs last, because it mixes items of all the
 * registers. attentionLate, attentionNear and attentionText need only an item and a time, not the
 * database, so a list already read can be judged again as time passes.
 */
#include "rodo/data/attention.h"

#include <algorithm>
#include <tuple>

#include "host_sql.h"
#include "registers_schema.h"
#include "rodo/data/breach_handling.h"
#include "rodo/data/database.h"

namespace rodo::data {
namespace {

using AttentionKind = AttentionItem::Kind;

Date shifted(const Date& d, int days) { return Date::fromDays(d.days() + days); }

// A null cell and a text that is not an ISO date both give the empty date, which the code below
// treats as no date at all.
Date dateOf(const std::optional<std::string>& iso) {
  if (!iso) return {};
  return Date::fromIso(*iso).value_or(Date());
}

std::string trimmed(const std::optional<std::string>& text) {
  return text ? std::string(trimBlanks(*text)) : std::string();
}

// The order of urgency: requests past their due date (the law's month is
// over), then notifications by their deadline (an unknown one first: nobody
// knows how late it is), then persons to inform, then the rest by date.
auto urgency(const AttentionItem& i, const Date& today) {
  // No deadline counts as 0, so within a group it comes before any deadline later than the clock's
  // epoch. An empty date is likewise given a fixed day 0.
  const long long deadline = i.deadline ? i.deadline->time_since_epoch().count() : 0;
  const long long date = i.date.isEmpty() ? 0 : i.date.days();
  const bool overdue = i.kind == AttentionKind::Request && !i.date.isEmpty() && i.date < today;
  // A request due 9 May is overdue on 10 May and gets group -1, ahead of everything else; one due
  // on 10 May itself keeps the group of its kind. Kinds numbered 2 and up share group 2, so they
  // mix by date and not by kind. Renumbering the enum would therefore change the order.
  const int group = overdue ? -1 : (static_cast<int>(i.kind) >= 2 ? 2 : static_cast<int>(i.kind));
  return std::tuple(group, deadline, date, i.recno);
}

// Requests not answered (the partial index of the open ones, by due date):
// who asked, and for what.
long long requests(HostSql& sql, long long limit, Attention& out) {
  const std::string where = " FROM RZO WHERE " + std::string(sql.postgres() ? kPgOpenRequests : kSqliteOpenRequests);
  const auto rows = sql.run("SELECT RECNO, OSOBA, RODZAJ, TERMIN" + where + " ORDER BY " + sql.sortOrder("RZO", 1) +
                                " LIMIT " + sql.numberParam(1),
                            {limit});
  for (const SqlRow& r : rows) {
    AttentionItem item{AttentionKind::Request, "RZO", HostSql::number(r[0]), trimmed(r[1]), dateOf(r[3]), {}, false};
    const std::string kind = trimmed(r[2]);
    if (!kind.empty()) item.name += (item.name.empty() ? "" : ", ") + kind;
    out.items.push_back(std::move(item));
  }
  // Fewer rows than the limit means nothing was left out, which saves the count. With a limit of
  // 50 and 50 rows read, a count of 53 answers 3 and a count of 50 answers 0.
  if (static_cast<long long>(rows.size()) < limit) return 0;
  const auto count = sql.run("SELECT count(*)" + where);
  return HostSql::number(count.front()[0]) - static_cast<long long>(rows.size());
}

// An item is a duty, not a breach: a breach to be notified and also told to the persons gives two,
// and both use up the limit. The open handlings are added first, so they take places before
// breaches with no handling.
void breaches(HostSql& sql, const Date& today, long long limit, Attention& out) {
  long long listed = 0, all = 0;
  // Items past the limit are still counted, which makes `all - listed` the number left out. The
  // item is taken by value because the callers change their own copy afterwards and add it a
  // second time.
  auto add = [&](AttentionItem item) {
    ++all;
    if (listed < limit) {
      ++listed;
      out.items.push_back(std::move(item));
    }
  };
  // Open handlings: the partial index of the open ones, each breach by its
  // key.
  const auto open = sql.run("SELECT h.RNP, " + sql.instantColumn("h.WYKRYTO") + ", " + sql.flagColumn("h.ZGLOSZONO") +
                            ", h.BEZ_ZGLOSZENIA, " + sql.flagColumn("h.POINFORMOWANO") + ", h.BEZ_INFORMACJI, " +
                            sql.flagColumn("r.OB_NAD") + ", " + sql.flagColumn("r.OB_OS") + ", r.RODZAJ, r.DATA " +
                            "FROM rodo_obsluga_naruszen h JOIN RNP r ON r.RECNO = h.RNP WHERE " +
                            (sql.postgres() ? "NOT h.ZAMKNIETA" : "h.ZAMKNIETA = 0"));
  for (const SqlRow& r : open) {
    BreachHandling h;
    h.discovered = HostSql::instant(r[1]);
    h.notified = HostSql::number(r[2]) != 0;
    h.notNotifiedWhy = r[3].value_or("");
    h.informed = HostSql::number(r[4]) != 0;
    h.notInformedWhy = r[5].value_or("");
    const bool mustNotify = HostSql::number(r[6]) != 0, mustInform = HostSql::number(r[7]) != 0;
    AttentionItem item{AttentionKind::Notification, "RNP", HostSql::number(r[0]), trimmed(r[8]), dateOf(r[9]), {}, true};
    if (mustNotify && !notificationDecided(h)) {
      item.deadline = notificationDeadline(h);
      add(item);
    }
    if (mustInform && !informingDecided(h)) {
      // The same item is reused for the persons to inform. Its deadline becomes the time of
      // discovery, which only orders these items, the earliest first: attentionLate and
      // attentionNear do not look at it for this kind.
      item.kind = AttentionKind::Informing;
      item.deadline = h.discovered;
      add(item);
    }
  }
  // Recent breaches with nothing handled yet: the date's index, each
  // handling looked up by its key.
  const std::string date = sql.sortExpression("RNP", 1);
  // NOT EXISTS matches a handling whether open or closed. An open one is thus listed by the first
  // query alone, and a closed one keeps its breach out of both.
  const auto unhandled =
      sql.run("SELECT r.RECNO, " + sql.flagColumn("r.OB_NAD") + ", " + sql.flagColumn("r.OB_OS") +
                  ", r.RODZAJ, r.DATA FROM RNP r WHERE " + date + " >= " + sql.dateParam(1) +
                  " AND (r.OB_NAD OR r.OB_OS) AND NOT EXISTS (SELECT 1 FROM rodo_obsluga_naruszen h WHERE h.RNP = "
                  "r.RECNO)",
              {HostSql::param(shifted(today, -kUnhandledBreachDays))});
  for (const SqlRow& r : unhandled) {
    // Without a handling there is no time of discovery, so the deadline stays empty: urgency puts
    // such a notification before those with a deadline, and attentionLate calls it late.
    AttentionItem item{AttentionKind::Notification, "RNP", HostSql::number(r[0]), trimmed(r[3]), dateOf(r[4]), {}, false};
    if (HostSql::number(r[1]) != 0) add(item);
    if (HostSql::number(r[2]) != 0) {
      item.kind = AttentionKind::Informing;
      add(item);
    }
  }
  out.moreBreaches = all - listed;
}

// The records of `table` whose date (its sort order `order`) lies in
// [from, to], soonest first, through that order's index.
long long dated(HostSql& sql, AttentionKind kind, std::string_view table, int order, std::string_view nameColumns,
                const Date& from, const Date& to, long long limit, Attention& out) {
  const std::string by = sql.sortExpression(table, order);
  const std::string where = " FROM " + std::string(table) + " WHERE " + by + " >= " + sql.dateParam(1) + " AND " + by +
                            " <= " + sql.dateParam(2);
  const std::vector<SqlParam> range = {HostSql::param(from), HostSql::param(to)};
  // The count below binds only the two bounds, so the limit goes into a copy as the third
  // parameter.
  std::vector<SqlParam> limited = range;
  limited.push_back(limit);
  const auto rows = sql.run("SELECT RECNO, " + std::string(nameColumns) + ", " + by + where + " ORDER BY " +
                                sql.sortOrder(table, order) + " LIMIT " + sql.numberParam(3),
                            limited);
  for (const SqlRow& r : rows) {
    AttentionItem item{kind, std::string(table), HostSql::number(r[0]), trimmed(r[1]), {}, {}, false};
    // The cells are RECNO, the name columns and the date. "NAZWISKO, IMIE" makes four, and the
    // second name is joined on after a blank; "NAZWA" makes three, where r[2] is already the date
    // and must not end up in the name.
    if (r.size() > 3) {
      const std::string first = trimmed(r[2]);
      if (!first.empty()) item.name += (item.name.empty() ? "" : " ") + first;
    }
    const std::string iso = r.back().value_or("");
    item.date = Date::fromIso(iso.substr(0, 10)).value_or(Date());
    out.items.push_back(std::move(item));
  }
  if (static_cast<long long>(rows.size()) < limit) return 0;
  const auto count = sql.run("SELECT count(*)" + where, range);
  return HostSql::number(count.front()[0]) - static_cast<long long>(rows.size());
}

}  // namespace

Attention attentionAt(Database& db, Instant now, long long limit) {
  HostSql sql(db);
  const Date today = localOf(now).date;
  Attention out;
  breaches(sql, today, limit, out);
  // Both ends of the window belong to it, so authorizations that ran out up to
  // kAuthorizationWindowDays ago are listed along with those about to.
  out.moreAuthorizations =
      dated(sql, AttentionKind::Authorization, "RUP", 4, "NAZWISKO, IMIE", shifted(today, -kAuthorizationWindowDays),
            shifted(today, kAuthorizationWindowDays), limit, out);
  // An end date at all (the empty date sorts first, below any) and passed.
  out.moreProcessing =
      dated(sql, AttentionKind::Processing, "RCP", 3, "NAZWA", Date::fromYmd(1, 1, 1), shifted(today, -1), limit, out);
  out.moreRequests = requests(sql, limit, out);
  // Records of different tables can share a number and a date and so compare equal; the stable
  // sort leaves them in the order they were collected.
  std::stable_sort(out.items.begin(), out.items.end(), [&today](const AttentionItem& a, const AttentionItem& b) {
    return urgency(a, today) < urgency(b, today);
  });
  return out;
}

// An unknown deadline counts as late. Both comparisons are strict: a notification is not late at
// the very instant of its deadline, nor a request on its due day. The remaining kinds are never
// late here.
bool attentionLate(const AttentionItem& item, Instant now) {
  if (item.kind == AttentionKind::Notification) return !item.deadline || *item.deadline < now;
  if (item.kind == AttentionKind::Request) return !item.date.isEmpty() && item.date < localOf(now).date;
  return false;
}

bool attentionNear(const AttentionItem& item, Instant now) {
  return item.kind == AttentionKind::Notification && item.deadline && deadlineNear(*item.deadline, now);
}

std::string attentionText(const AttentionItem& item, Instant now) {
  const std::string name = item.name.empty() ? std::string() : " „" + item.name + "”";
  const Date today = localOf(now).date;
  switch (item.kind) {
    case AttentionKind::Notification: {
      const std::string what = "Zgłoszenie naruszenia" + name + " z " + item.date.display() + " organowi nadzorczemu: ";
      if (!item.deadline) return what + "nie podano czasu wykrycia";
      return what + timeLeftText(*item.deadline - now) + " (termin " + displayLocal(*item.deadline) + ")";
    }
    case AttentionKind::Informing:
      return "Zawiadomienie osób, których dotyczy naruszenie" + name + " z " + item.date.display() +
             ": jeszcze nie zawiadomiono";
    case AttentionKind::Authorization: {
      const int days = item.date.days() - today.days();
      const std::string who = "Upoważnienie" + name;
      if (days < 0) return who + " wygasło " + item.date.display() + " (" + std::to_string(-days) + " dni temu)";
      if (days == 0) return who + " wygasa dziś, " + item.date.display();
      return who + " wygasa " + item.date.display() + " (za " + std::to_string(days) +
             (days == 1 ? " dzień)" : " dni)");
    }
    case AttentionKind::Processing:
      return "Czynność przetwarzania" + name + ": data zakończenia " + item.date.display() +
             " minęła – sprawdź wpis w rejestrze";
    case AttentionKind::Request: {
      const std::string what = "Żądanie" + name + ": ";
      if (item.date.isEmpty()) return what + "bez terminu odpowiedzi";
      // Whole local days: on 10 May a due date of 12 May gives 2 ("zostało 2 dni"), and one of 9
      // May gives -1, whose sign is turned before it is worded as "1 dzień temu".
      const int days = item.date.days() - today.days();
      const auto count = [](int n) { return std::to_string(n) + (n == 1 ? " dzień" : " dni"); };
      if (days < 0) return what + "termin odpowiedzi minął " + item.date.display() + " (" + count(-days) + " temu)";
      if (days == 0) return what + "termin odpowiedzi dziś, " + item.date.display();
      return what + "odpowiedź do " + item.date.display() + " (zostało " + count(days) + ")";
    }
  }
  return {};
}

}  // namespace rodo::data

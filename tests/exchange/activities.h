// The activities and breaches the export's tests write: Polish letters,
// dates and empty dates, logicals, a description of over 10,000 characters,
// texts holding ';', '"', line breaks, a leading '=', '+' or '-', runs of
// spaces; names that Polish order and byte order sort differently.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exchange_fixture.h"

namespace rodo::test {

struct Activity {
  std::string nazwa, cel;
  std::optional<std::string> od, do_;  // ISO dates; nothing for the empty date
  std::string katOsob, katDanych, zrodlo, opisT;
  std::string przekaz = {};  // the transfer to a third country
};

struct Breach {
  std::optional<std::string> data;
  std::string rodzaj;
  bool obNad, obOs;
};

// A description of over 24,000 characters in three lines.
std::string longDescription();
// In record-number order: record n is activities()[n - 1].
const std::vector<Activity>& activities();
const std::vector<Breach>& breaches();

void insertActivities(const ExchangeTest& t, const std::vector<Activity>& rows);
void insertBreaches(const ExchangeTest& t, const std::vector<Breach>& rows);

// "DD.MM.YYYY" of an ISO date.
std::string displayed(const std::string& iso);

// An activity's row as the register's columns show it (the 14, then the legal
// basis and the transfer), dates given by `date`.
template <class DateText>
std::vector<std::string> shownRow(const Activity& a, DateText date) {
  return {a.nazwa,
          a.cel,
          a.od ? date(*a.od) : "",
          a.do_ ? date(*a.do_) : "",
          a.katOsob,
          a.katDanych,
          a.zrodlo,
          "",
          "",
          "",
          "",
          "",
          a.opisT,
          "",
          "",
          "",
          a.przekaz,
          ""};
}

}  // namespace rodo::test

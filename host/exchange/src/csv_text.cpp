#include "csv_text.h"

#include <QString>
#include <QStringList>

namespace rodo::exchange::detail {
namespace {

bool logicalWord(std::string_view text) {
  if (text.size() > 16) return false;
  const QString word = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
  for (const char* w : {"PRAWDA", "FAŁSZ", "TRUE", "FALSE"})
    if (word.compare(QString::fromUtf8(w), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The words a spreadsheet reads in a number, a date or a time, in Polish
// and in English (which it reads whatever the locale): the months (named,
// in the genitive, abbreviated), the days of the week, the currency, the
// exponent, the time of day.
constexpr char kValueWords[] =
    "styczeń luty marzec kwiecień maj czerwiec lipiec sierpień wrzesień październik listopad grudzień "
    "stycznia lutego marca kwietnia maja czerwca lipca sierpnia września października listopada grudnia "
    "sty lut mar kwi cze lip sie wrz paź lis gru "
    "january february march april may june july august september october november december "
    "jan feb apr jun jul aug sep sept oct nov dec "
    "poniedziałek wtorek środa czwartek piątek sobota niedziela pon wt śr czw pt sob nie niedz ndz "
    "monday tuesday wednesday thursday friday saturday sunday mon tue wed thu fri sat sun "
    "zł pln e t am pm";

bool valueWord(const QString& word) {
  static const QStringList words = QString::fromUtf8(kValueWords).split(u' ');
  return words.contains(word.toLower());
}

// A digit, and no word but those of numbers and dates: "12,5", "600 123 456",
// "1 maja 2024", "12 zł"; not "Umowa 12".
bool valueLike(std::string_view text) {
  if (text.find_first_of("0123456789") == std::string_view::npos) return false;
  const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (qsizetype i = 0; i < t.size();) {
    if (!t[i].isLetter()) {
      ++i;
      continue;
    }
    const qsizetype from = i;
    while (i < t.size() && t[i].isLetter()) ++i;
    if (!valueWord(t.mid(from, i - from))) return false;
  }
  return true;
}

}  // namespace

bool needsTextMark(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\n':
      return true;
    case kTextMark:
      return needsTextMark(text.substr(1));
    default:
      return logicalWord(text) || valueLike(text);
  }
}

}  // namespace rodo::exchange::detail

/*
 * Cuts the guide section of an embedded Markdown file into parts and looks parts up by topic, by
 * anchor or by words. userGuide() parses the text once, and the lookups return indexes into the
 * vector. Parts stay in the order of the text; for a topic or an anchor the first match wins and
 * -1 means none.
 */
#include "rodo/app/user_guide.h"

#include <QFile>
#include <QRegularExpression>

// The resource lives in a static library: referenced here so that it links.
static void initGuideResource() { Q_INIT_RESOURCE(user_guide); }

namespace rodo::app {

std::vector<GuidePart> parseGuide(const QString& readme) {
  std::vector<GuidePart> parts;
  const QStringList lines = readme.split(QLatin1Char('\n'));
  const QString heading = QString::fromUtf8(kGuideHeading);
  qsizetype i = lines.indexOf(heading);
  if (i < 0) return parts;
  // A comment line holding pomoc:OknoGlowne SkrotyKlawiszowe gives the part two topics and is left
  // out of its text.
  static const QRegularExpression topicLine(QStringLiteral("^<!--\\s*pomoc:(.*)-->\\s*$"));
  // Text before the first "### " goes to a part named after the section itself, without its "## ".
  parts.push_back({heading.mid(3), {}, {}});
  bool fenced = false;  // a "## " inside a code block ends nothing
  for (++i; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.startsWith(QLatin1String("```"))) fenced = !fenced;
    if (!fenced && line.startsWith(QLatin1String("## "))) break;
    if (!fenced && line.startsWith(QLatin1String("### "))) {
      parts.push_back({line.mid(4).trimmed(), {}, {}});
      continue;
    }
    // Inside a code block such a line is ordinary text.
    if (const auto match = topicLine.match(line); !fenced && match.hasMatch()) {
      parts.back().topics += match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      continue;
    }
    parts.back().markdown += line + QLatin1Char('\n');
  }
  for (GuidePart& p : parts) p.markdown = p.markdown.trimmed() + QLatin1Char('\n');
  return parts;
}

const std::vector<GuidePart>& userGuide() {
  static const std::vector<GuidePart> guide = [] {
    initGuideResource();
    QFile file(QStringLiteral(":/rodo/podrecznik.md"));
    // Without the resource the guide is empty, which showPart() answers with a message.
    if (!file.open(QIODevice::ReadOnly)) return std::vector<GuidePart>{};
    return parseGuide(QString::fromUtf8(file.readAll()));
  }();
  return guide;
}

int guidePartOf(const std::vector<GuidePart>& guide, const QString& topic) {
  for (std::size_t i = 0; i < guide.size(); ++i)
    for (const QString& t : guide[i].topics)
      if (t.compare(topic, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

// Makes the anchor that links use: "Kopia bazy (plik)" gives "kopia-bazy-plik", with the brackets
// dropped.
QString anchorOf(const QString& title) {
  QString anchor;
  for (const QChar c : title.toLower()) {
    if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
      anchor += c;
    else if (c == QLatin1Char(' '))
      anchor += QLatin1Char('-');
  }
  return anchor;
}

int guidePartAt(const std::vector<GuidePart>& guide, const QString& anchor) {
  for (std::size_t i = 0; i < guide.size(); ++i)
    if (anchorOf(guide[i].title) == anchor) return static_cast<int>(i);
  return -1;
}

// Each word must occur in the title or the text, whatever the case and order; with no words every
// part matches.
std::vector<int> searchGuide(const std::vector<GuidePart>& guide, const QString& words) {
  const QStringList wanted = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  std::vector<int> found;
  for (std::size_t i = 0; i < guide.size(); ++i) {
    const GuidePart& p = guide[i];
    bool all = true;
    for (const QString& w : wanted)
      all = all && (p.title.contains(w, Qt::CaseInsensitive) || p.markdown.contains(w, Qt::CaseInsensitive));
    if (all) found.push_back(static_cast<int>(i));
  }
  return found;
}

}  // namespace rodo::app

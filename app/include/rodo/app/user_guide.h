// The user guide shown by F1: the README's section "Podręcznik użytkownika",
// built into the program, cut into parts at its third-level headings. A
// part names the windows it is the help of in a comment line under its
// heading, "<!-- pomoc: NAME ... -->": a register's or a form's class name,
// or the name a host window gives itself (kHelpTopicProperty).
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace rodo::app {

struct GuidePart {
  QString title;       // the heading's text
  QStringList topics;  // the windows it is the help of
  QString markdown;    // its text, heading and topic comment left out
};

// The heading of the README's section that holds the guide.
inline constexpr char kGuideHeading[] = "## Podręcznik użytkownika";

// The parts of the guide section of a README text, the text before the
// first part as the first (titled by the section); none without the section.
std::vector<GuidePart> parseGuide(const QString& readme);

// The guide built into the program.
const std::vector<GuidePart>& userGuide();

// The index of the part whose topics hold `topic` (any case), or -1.
int guidePartOf(const std::vector<GuidePart>& guide, const QString& topic);

// The anchor a heading gets where the README is shown (lower case, blanks
// as '-', punctuation left out): links between parts are written with it,
// so that they work there and in the help window.
QString anchorOf(const QString& title);
// The index of the part whose heading has that anchor, or -1.
int guidePartAt(const std::vector<GuidePart>& guide, const QString& anchor);

// The parts whose title or text hold every word of `words` (any case), in
// the guide's order; every part for no words.
std::vector<int> searchGuide(const std::vector<GuidePart>& guide, const QString& words);

}  // namespace rodo::app

// Seeds of the font target: the printout's own fonts and a CFF-flavoured
// one, each cut by FontProgram's subsetter to a few glyphs, so that a seed
// is a few kilobytes and still a whole font of either outline flavour.
//   rodo_fuzz_font_seeds FONT... FOLDER
#include <QFile>
#include <QGuiApplication>
#include <QRawFont>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "font_program.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "użycie: rodo_fuzz_font_seeds FONT... FOLDER\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const std::filesystem::path folder = argv[argc - 1];
  std::filesystem::create_directories(folder);
  for (int i = 1; i < argc - 1; ++i) {
    QFile in(QString::fromLocal8Bit(argv[i]));
    if (!in.open(QIODevice::ReadOnly)) continue;
    const QRawFont raw(in.readAll(), 12);
    const auto program = rodo::print::FontProgram::of(raw);
    if (!program) continue;
    std::set<quint32> glyphs{0};
    for (const quint32 g : raw.glyphIndexesForString(QStringLiteral("Aż1"))) glyphs.insert(g);
    const QByteArray cut = program->subset(glyphs);
    QFile out(QString::fromStdString((folder / std::filesystem::path(argv[i]).stem()).string() + ".font"));
    if (cut.isEmpty() || !out.open(QIODevice::WriteOnly)) return 1;
    out.write(cut);
  }
  return 0;
}

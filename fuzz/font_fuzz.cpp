// The font reader of the PDF printout: the input read by Qt as a font file,
// as the printout reads its fonts, and then by FontProgram (its outline
// flavour, metrics and the subset a PDF embeds). A font either has a program
// or has none, and reading it and cutting it never crash. (A subset of a
// damaged font may itself be damaged: HarfBuzz copies what it does not read.)
#include <QGuiApplication>
#include <QRawFont>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "font_program.h"
#include "fuzz_check.h"

namespace {

using rodo::fuzz::require;
using rodo::print::FontProgram;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QRawFont raw(bytes, 12);
  const std::optional<FontProgram> program = FontProgram::of(raw);
  if (!program) return 0;
  require(program->unitsPerEm() > 0, "jednostki na em");
  std::set<quint32> glyphs{0};
  for (const char32_t c : {U'A', U'ż', U'Ł', U'1'}) {
    const QString s = QString::fromUcs4(&c, 1);
    for (const quint32 g : raw.glyphIndexesForString(s)) glyphs.insert(g);
  }
  for (const quint32 g : glyphs) (void)program->advance(g);
  (void)program->subset(glyphs);
  return 0;
}

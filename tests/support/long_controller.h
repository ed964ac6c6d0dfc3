// A controller whose name, address and contact take more than a line of any
// page: what the printouts' headings are tested with.
#pragma once

#include <QString>
#include <QStringList>

#include "rodo/data/controller.h"

namespace rodo::test {

inline data::Controller longController() {
  data::Controller c;
  c.name = "Biuro Rachunkowe Kowalski i Wspólnicy Spółka z ograniczoną odpowiedzialnością";
  c.address = "ul. Marszałkowska 140 lok. 12\n00-061 Warszawa";
  c.nip = "526-000-12-46";
  c.regon = "012345675";
  c.contact = "Anna Nowak, inspektor ochrony danych, tel. 22 123 45 67, iod@kowalski-wspolnicy.pl";
  return c;
}

// Its heading as a printout's text reads it, the lines joined by blanks.
inline QString headingText(const data::Controller& c) {
  QStringList lines;
  for (const std::string& line : data::controllerHeading(c)) lines << QString::fromStdString(line);
  return lines.join(QLatin1Char(' '));
}

}  // namespace rodo::test

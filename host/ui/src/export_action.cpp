// Plan's eksportuj: the register's rows as the browser shows them, to a file
// the user picks (XLSX, ODS or CSV, by the chosen filter or the extension),
// with a progress dialog that can cancel and a Polish message on failure.
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

#include "browser.h"
#include "browser_model.h"
#include "browser_view.h"
#include "classes.h"
#include "rodo/exchange/export.h"
#include "rodo/ui/ui.h"

namespace rodo::ui {
namespace detail {
namespace {

std::function<std::string(const std::string&)> gChooser;

struct Filter {
  rodo::exchange::Format format;
  const char* text;
};
constexpr Filter kFilters[] = {
    {rodo::exchange::Format::Xlsx, "Skoroszyt XLSX (*.xlsx)"},
    {rodo::exchange::Format::Ods, "Arkusz ODS (*.ods)"},
    {rodo::exchange::Format::Csv, "Plik CSV, UTF-8, separator \";\" (*.csv)"},
};

// A file name from the register's title and today's date, without the
// characters file systems refuse.
QString suggestedName(const QString& title) {
  QString name = title;
  for (QChar& c : name)
    if (QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
  return name + QLatin1Char(' ') + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".xlsx");
}

// The file chosen, its format by its extension; the format of the chosen
// filter added when it has none of the three. Empty when the user gave up.
QString chooseFile(QWidget* parent, const QString& suggested, rodo::exchange::Format& format) {
  if (gChooser) {
    const QString file = QString::fromStdString(gChooser(suggested.toStdString()));
    if (const auto f = rodo::exchange::formatOfFile(file.toStdString())) format = *f;
    return file;
  }
  QStringList filters;
  for (const Filter& f : kFilters) filters << QString::fromUtf8(f.text);
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QString selected = filters.front();
  QString file =
      QFileDialog::getSaveFileName(parent, QStringLiteral("Eksport rejestru"), QDir(folder).filePath(suggested),
                                   filters.join(QStringLiteral(";;")), &selected);
  if (file.isEmpty()) return {};
  if (const auto f = rodo::exchange::formatOfFile(file.toStdString())) {
    format = *f;
    return file;
  }
  for (const Filter& f : kFilters)
    if (QString::fromUtf8(f.text) == selected) format = f.format;
  return file + QLatin1Char('.') + QString::fromUtf8(rodo::exchange::extensionOf(format).data());
}

}  // namespace

Value exportBrowser(const Value& plan) {
  const Value browser = plan.asObject()->variable("Przegladarka");
  // The export walks the area even if the window closes meanwhile.
  const BrowserView* shown = browserViewOf(browser);
  const AreaHold hold = shown ? shown->areaHold() : nullptr;
  const rodo::print::PrintJob job = printJobOf(plan);
  QWidget* parent = windowOf(plan);

  rodo::exchange::Format format = rodo::exchange::Format::Xlsx;
  const QString file = chooseFile(parent, suggestedName(QString::fromStdString(job.title)), format);
  if (file.isEmpty()) return plan;

  QProgressDialog dialog(QStringLiteral("Eksport rejestru do pliku %1…").arg(QFileInfo(file).fileName()),
                         QStringLiteral("Anuluj"), 0, 100, parent);
  dialog.setWindowTitle(QStringLiteral("Eksport"));
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(500);
  dialog.setAutoReset(false);
  const rodo::exchange::ExportResult result =
      rodo::exchange::exportRows(job, format, file.toStdString(), [&dialog](long long done, long long total) {
        dialog.setMaximum(static_cast<int>(std::min<long long>(total, 1'000'000'000)));
        dialog.setValue(static_cast<int>(std::min<long long>(done, 1'000'000'000)));
        return !dialog.wasCanceled();
      });
  dialog.close();
  if (BrowserView* view = browserViewOf(browser)) view->browserModel()->makeMarkedCurrent();
  if (!result.ok && !result.cancelled) tell(result.error);
  return plan;
}

}  // namespace detail

void setExportFileChooser(std::function<std::string(const std::string& suggested)> chooser) {
  detail::gChooser = std::move(chooser);
}

}  // namespace rodo::ui

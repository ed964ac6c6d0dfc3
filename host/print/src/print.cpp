/*
 * Takes printouts of tables and of single records to a preview window or a PDF file. The PDF files
 * written here go through one routine, which tries the direct writer, falls back on Qt's and puts
 * the file in place only when it is whole. While a redirect object lives, the preview calls write
 * to its file instead of opening a window and leave the outcome in it. Installing loads the fonts
 * and announces the parameters class; uninstalling withdraws it.
 */
#include "rodo/print/print.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <functional>

#include "fonts.h"
#include "output_device.h"
#include "painter_canvas.h"
#include "pdf_canvas.h"
#include "pdf_output.h"
#include "preview_dialog.h"
#include "record_printer.h"
#include "rodo/data/output_file.h"
#include "rodo/print/parameters.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/runtime/text.h"
#include "table_printer.h"

namespace rodo::print {
namespace {

// At most one at a time and not owned: the redirect registers itself when built and clears this
// when destroyed.
PdfRedirect* activeRedirect = nullptr;

}  // namespace

// With 10 mm margins the printable area is 190 by 277 mm upright and 277 by 190 mm in landscape.
QPageLayout pageLayout(const PageSettings& s) {
  return QPageLayout(QPageSize(QPageSize::A4), s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

bool writePdf(QIODevice& out, const PrintJob& job, const PageSettings& settings, PdfWriter writer) {
  const QString title = QString::fromStdString(job.title);
  if (writer == PdfWriter::Direct) {
    PdfCanvas canvas(out, pageLayout(settings), title, kCreator);
    TablePrinter(job, settings).print(canvas);
    // Asked after the whole printout is drawn, so a missing glyph on the last page counts too.
    return !canvas.lacksGlyphs();
  }
  QPdfWriter pdf(&out);
  pdf.setPageLayout(pageLayout(settings));
  // In dots per inch: the 190 mm of an upright page are about 4488 dots wide.
  pdf.setResolution(600);
  pdf.setTitle(title);
  pdf.setCreator(kCreator);
  PainterCanvas canvas(pdf);
  TablePrinter(job, settings).print(canvas);
  return true;
}

bool savePdfFile(const std::string& file, std::string* error,
                 const std::function<Written(QIODevice&, PdfWriter)>& write) {
  auto fail = [error](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (file.empty()) return fail("Nie podano nazwy pliku PDF");
  // Qt's fonts need a running GUI application, so a program without one gets an error here, before
  // the file is touched.
  if (!QGuiApplication::instance()) return fail("Wydruk wymaga uruchomionej aplikacji graficznej");
  // Each writer starts with a fresh output file, so nothing the direct writer left gets into Qt's.
  for (const PdfWriter writer : {PdfWriter::Direct, PdfWriter::Qt}) {
    try {
      data::OutputFile out(file, "pliku PDF ");
      OutputDevice device(out);
      Written written = Written::Whole;
      try {
        written = write(device, writer);
      } catch (const std::exception& e) {
        // A write of the file that failed says so itself.
        if (!device.failure().empty()) return fail(device.failure());
        return fail(std::string("Nie udało się przygotować wydruku: ") + e.what());
      }
      // A failed write need not have thrown through the writer, so the device is asked even after
      // a normal return, before anything is committed.
      if (!device.failure().empty()) return fail(device.failure());
      // Leaves this pass without a commit and goes on to Qt's writer.
      if (written == Written::NeedsQt) continue;
      // A printout stopped half way is no printout: nothing is kept.
      if (written == Written::Stopped) return fail("Przerwano zapis wydruku");
      // The one place where the file is committed; every failure above returns before it.
      out.commit();
      return true;
    } catch (const data::WriteError& e) {
      // Faults of the output file itself, outside the drawing, such as one raised while
      // committing.
      return fail(e.what());
    }
  }
  return true;
}

bool printPdf(const PrintJob& job, const std::string& file, std::string* error) {
  PageSettings settings;
  try {
    // Parameters that cannot be used are reported before any file is opened.
    settings = settingsFrom(job.parameters);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return savePdfFile(file, error, [&](QIODevice& out, PdfWriter writer) {
    return writePdf(out, job, settings, writer) ? Written::Whole : Written::NeedsQt;
  });
}

bool printRecordPdf(const RecordJob& job, const std::string& file, std::string* error) {
  // A record has no print parameters of its own, so the default page settings serve.
  const PageSettings portrait;
  return savePdfFile(file, error, [&](QIODevice& out, PdfWriter writer) {
    const QString title = QString::fromStdString(job.title);
    if (writer == PdfWriter::Direct) {
      PdfCanvas canvas(out, pageLayout(portrait), title, kCreator);
      printRecord(job, canvas);
      return canvas.lacksGlyphs() ? Written::NeedsQt : Written::Whole;
    }
    QPdfWriter pdf(&out);
    pdf.setPageLayout(pageLayout(portrait));
    pdf.setResolution(600);
    pdf.setTitle(title);
    pdf.setCreator(kCreator);
    PainterCanvas canvas(pdf);
    printRecord(job, canvas);
    return Written::Whole;
  });
}

void previewRecord(const RecordJob& job, QWidget* parent) {
  // The error is cleared first, so that a second printout under the same redirect does not show
  // the first one's message.
  if (activeRedirect) {
    PdfRedirect& r = *activeRedirect;
    r.printed_ = true;
    r.error_.clear();
    r.ok_ = printRecordPdf(job, r.file_, &r.error_);
    return;
  }
  const QString title = QString::fromStdString(job.title);
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(pageLayout(PageSettings()));
  printer.setDocName(title);
  printer.setCreator(kCreator);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Podgląd wydruku – %1").arg(title));
  dialog.setProperty(kHelpTopicProperty, QStringLiteral("PodgladWydruku"));
  QString fault;
  // Qt emits this each time it needs the pages, for the preview as well as for printing, so the
  // record is laid out anew for each target.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
    try {
      // Printed to a PDF file: written as every output file is (private from
      // its first byte, renamed into place, never through a link), not by
      // Qt's engine opening the name.
      if (target->outputFormat() == QPrinter::PdfFormat && !target->outputFileName().isEmpty()) {
        std::string error;
        // Thrown so that a failed file is reported by the same path as a failed drawing.
        if (!printRecordPdf(job, target->outputFileName().toStdString(), &error)) throw Error(error);
        return;
      }
      PainterCanvas canvas(*target);
      printRecord(job, canvas);
    } catch (const std::exception& e) {
      fault = QString::fromUtf8(e.what());
      // Queued because the signal comes from within the dialog's own work; the message is shown
      // after exec() returns.
      QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
    }
  });
  dialog.exec();
  if (!fault.isEmpty())
    QMessageBox::warning(parent, QStringLiteral("Wydruk"),
                         QStringLiteral("Nie udało się przygotować wydruku: %1").arg(fault));
}

void preview(const PrintJob& job, QWidget* parent) {
  if (activeRedirect) {
    PdfRedirect& r = *activeRedirect;
    r.printed_ = true;
    r.error_.clear();
    r.ok_ = printPdf(job, r.file_, &r.error_);
    return;
  }
  PageSettings settings;
  try {
    settings = settingsFrom(job.parameters);
  } catch (const std::exception& e) {
    QMessageBox::warning(parent, QStringLiteral("Wydruk"), QString::fromUtf8(e.what()));
    return;
  }
  QString fault;
  // A fault while the first page is counted comes as an exception, a later one through fault();
  // both end in the same message.
  try {
    PreviewDialog dialog(job, settings, parent);
    dialog.exec();
    fault = dialog.fault();
  } catch (const std::exception& e) {
    fault = QString::fromUtf8(e.what());
  }
  if (!fault.isEmpty())
    QMessageBox::warning(parent, QStringLiteral("Wydruk"),
                         QStringLiteral("Nie udało się przygotować wydruku: %1").arg(fault));
}

PdfRedirect::PdfRedirect(std::string file) : file_(std::move(file)) {
  // A redirect inside another is refused. The destructor does not run for an object whose
  // constructor threw, so the outer redirect stays in force.
  if (activeRedirect) throw Error("Wydruk do pliku PDF jest już przekierowany");
  activeRedirect = this;
}

PdfRedirect::~PdfRedirect() { activeRedirect = nullptr; }

void install() {
  // Fonts can be loaded only with a GUI application; without one the class is still announced, and
  // savePdfFile refuses to print.
  if (QGuiApplication::instance()) loadFonts();
  announce("ParametryWydruku", [](Args) { return Value(parametersClass()); });
}

void uninstall() { withdraw("ParametryWydruku"); }

}  // namespace rodo::print

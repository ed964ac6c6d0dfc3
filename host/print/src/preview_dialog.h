// The print preview of a browser's printout: pages one under another in a
// scrolling view that draws a page only when it comes into sight (or is
// about to), keeping a few drawn pages. The pages are counted while the
// first is already shown, so that a register of a million records opens at
// once; from the preview the user prints a range of pages or saves a PDF
// through the direct PDF writer.
#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QString>
#include <QTimer>
#include <string>

#include "rodo/print/parameters.h"
#include "rodo/print/print.h"
#include "table_printer.h"

class QLabel;
class QPrinter;
class QProgressBar;
class QSpinBox;

namespace rodo::print {

class PageView;

// Drawn pages the preview keeps: a screen or two of them.
inline constexpr int kCachedPages = 8;

class PreviewDialog final : public QDialog {
  Q_OBJECT

 public:
  // Reads the job's records in order and counts the first page; a fault
  // doing so is an Error.
  PreviewDialog(const PrintJob& job, const PageSettings& settings, QWidget* parent);
  ~PreviewDialog() override;

  // Pages known so far, and whether that is all of them.
  int pageCount() const { return printer_.pageCount(); }
  bool counted() const { return printer_.paginated(); }
  // The page (from 1) in the middle of the view.
  int currentPage() const;
  void showPage(int page);

  // Counts the rest of the pages, showing the progress; false when the user
  // stopped it or it failed (then fault() says why).
  bool finishCounting();

  // Draws page `page` (from 1) on a device as the view shows it: the
  // printable area scaled to the device's width.
  void renderPage(int page, QPaintDevice& device);
  // Prints pages [from, to] (from 1) on a printer set up by the user.
  bool printTo(QPrinter& printer, int from, int to);
  // Writes pages [from, to] to a PDF file (the direct writer; Qt's when it
  // gives up), 0600, replacing the file only when complete; false with a
  // Polish error otherwise.
  bool savePdf(const std::string& file, int from, int to, std::string* error);

  // A fault reading the records or drawing that closed the preview.
  const QString& fault() const { return fault_; }

  // For the view: what it has drawn and keeps.
  long long pagesDrawn() const;
  int cachedPages() const;

 private:
  void countSome();
  void showCounted();
  void fail(const QString& message);
  void askPrint();
  void askSave();
  bool drawRange(Canvas& canvas, int from, int to);

  const PrintJob& job_;
  PageSettings settings_;
  QPageLayout layout_;
  QSizeF area_;  // the printable area, in points
  TablePrinter printer_;
  PageView* view_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QSpinBox* pageBox_ = nullptr;
  QProgressBar* counting_ = nullptr;
  QTimer counter_;
  QString fault_;

  friend class PageView;
};

}  // namespace rodo::print

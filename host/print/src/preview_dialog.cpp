/*
 * Shows a table printout in a scrolling view and sends it to a printer or a PDF file. One table
 * printer serves the view, the count and the output; its count starts in the constructor, and a
 * timer carries it on in short slices while the user scrolls. The view asks the dialog to draw a
 * page, keeps the pictures in a small cache and hands a fault back to the dialog, which closes
 * itself and keeps the message for its caller. Printing and saving finish the count first, because
 * page ranges are checked against it.
 */
#include "preview_dialog.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <list>

#include "painter_canvas.h"
#include "pdf_canvas.h"
#include "pdf_output.h"
#include "rodo/data/database.h"
#include "rodo/runtime/help_topic.h"

namespace rodo::print {
namespace {

// A point is 1/72 inch and an inch 25.4 mm, so about 2.83 points to the millimetre. The pages are
// counted in points, and the painter canvases get this same figure with area_, whatever the
// resolution of their device.
constexpr double kPointsPerMm = 72 / 25.4;
constexpr int kGap = 12;  // pixels around and between pages
// Rows counted per step while the preview is shown, and how long the steps
// of one turn of the event loop may take: scrolling stays smooth.
constexpr long long kRowsPerStep = 256;
constexpr qint64 kCountingSliceMs = 25;

}  // namespace

// The pages one under another at the view's width, drawn as they come into
// sight, the page after them drawn ahead; the last kCachedPages drawn kept.
class PageView final : public QAbstractScrollArea {
 public:
  explicit PageView(PreviewDialog& dialog) : dialog_(dialog) {
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole viewport itself, so Qt need not clear it first.
    viewport()->setAutoFillBackground(false);
    ahead_.setSingleShot(true);
    QObject::connect(&ahead_, &QTimer::timeout, this, [this] { drawAhead(); });
    // Scrolling changes the page in the middle, so the page box has to follow every move of the
    // bar.
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { dialog_.showCounted(); });
  }

  // Drawn pages no longer hold: the count became known (their numbers) or
  // the width changed.
  void forget() {
    cache_.clear();
    viewport()->update();
  }

  // Must run whenever the page count or the sheet size changes. The total is taken in 64 bits and
  // then held to what the scroll bar's int can carry: 3 million pages of 1000 pixels would pass
  // INT_MAX. With 3 pages, a stride of 1000 and a view 900 high the range is 0 to 3012 - 900 =
  // 2112.
  void updateRange() {
    const int pages = dialog_.pageCount();
    const long long total = static_cast<long long>(pages) * stride() + kGap;
    verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<long long>(total - viewport()->height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(20, pageHeight() / 20));
  }

  // The page (from 1) at the middle of the view.
  int pageAtMiddle() const {
    // The gap above a sheet counts as part of its page. With a stride of 1000, a bar at 1600 and a
    // view 900 high, the middle is 2050 and the page 2050 / 1000 + 1 = 3. The lower bound of 1
    // holds even with no page known.
    const long long middle = verticalScrollBar()->value() + viewport()->height() / 2;
    return static_cast<int>(std::clamp<long long>(middle / stride() + 1, 1, std::max(1, dialog_.pageCount())));
  }

  void scrollToPage(int page) {
    verticalScrollBar()->setValue(
        static_cast<int>(std::min<long long>(static_cast<long long>(page - 1) * stride(), INT_MAX)));
  }

  long long drawn() const { return drawn_; }
  int cached() const { return static_cast<int>(cache_.size()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(128, 128, 128));
    const int pages = dialog_.pageCount();
    if (pages <= 0) return;
    const long long top = verticalScrollBar()->value();
    // Pages are indexed from 0 here. With a stride of 1000, a bar at 1600 and a view 900 high,
    // first is 1588 / 1000 = 1 and last is 2500 / 1000 = 2.
    const int first = static_cast<int>(std::max<long long>(0, (top - kGap) / stride()));
    const int last = static_cast<int>(std::min<long long>(pages - 1, (top + viewport()->height()) / stride()));
    const int left = std::max(0, (viewport()->width() - pageWidth()) / 2);
    for (int page = first; page <= last; ++page) {
      // The page's place in the whole column may not fit an int; after the bar's value is taken
      // off, what remains lies near the view and does.
      const QRect sheet(left, static_cast<int>(kGap + static_cast<long long>(page) * stride() - top), pageWidth(),
                        pageHeight());
      p.fillRect(sheet, Qt::white);
      p.setPen(QColor(64, 64, 64));
      p.drawRect(sheet.adjusted(0, 0, -1, -1));
      // The cache and renderPage number pages from 1. The pointer leads into the cache and may go
      // stale when a later page pushes this one out, so the picture is painted before the next is
      // asked for.
      const QImage* image = imageOf(page + 1);
      if (!image) return;  // the preview is closing with its fault
      p.drawImage(sheet.topLeft() + areaOffset(), *image);
    }
    // The last visible page has the number last + 1, so the one to draw ahead is last + 2.
    next_ = last + 2;
    // The lookup also moves a cached next page to the front, which keeps it from being dropped
    // soon. The zero timer puts the drawing off until this paint is over.
    if (next_ <= pages && !find(next_)) ahead_.start(0);
  }

  void resizeEvent(QResizeEvent* e) override {
    const int before = pageWidth();
    QAbstractScrollArea::resizeEvent(e);
    const int page = pageAtMiddle();
    updateRange();
    if (pageWidth() != before) {
      forget();
      scrollToPage(page);
    }
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Home) return verticalScrollBar()->setValue(0);
    // While the count runs this is the end of the pages known so far, and it moves down as more
    // are found.
    if (e->key() == Qt::Key_End) return verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    QAbstractScrollArea::keyPressEvent(e);
  }

 private:
  // Sizes in pixels: the whole sheet at the view's width (less the gaps),
  // and the printable area on it.
  QRectF full() const { return dialog_.layout_.fullRectPoints(); }
  // Pixels per point. In a view 1014 pixels wide the sheet gets 1014 - 24 = 990; an A4 portrait
  // sheet of 595 by 842 points is then scaled by about 1.66 and comes out 1400 pixels high.
  double scale() const { return pageWidth() / full().width(); }
  // The floor of 100 keeps the scale and the stride above zero in a very narrow view; several
  // methods here divide by the stride.
  int pageWidth() const { return std::max(100, viewport()->width() - 2 * kGap); }
  int pageHeight() const { return static_cast<int>(full().height() * scale()); }
  long long stride() const { return pageHeight() + kGap; }
  QPoint areaOffset() const {
    const QRectF paint = dialog_.layout_.paintRectPoints();
    return QPoint(static_cast<int>(paint.left() * scale()), static_cast<int>(paint.top() * scale()));
  }

  const QImage* find(int page) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->first == page) {
        // Splicing moves the list node without copying the image, so the order of use is updated
        // cheaply and the address of the picture stays the same.
        cache_.splice(cache_.begin(), cache_, it);
        return &cache_.front().second;
      }
    return nullptr;
  }

  // The page drawn, from the cache or drawn now; null after a fault.
  const QImage* imageOf(int page) {
    if (const QImage* kept = find(page)) return kept;
    QImage image(static_cast<int>(dialog_.area_.width() * scale()), static_cast<int>(dialog_.area_.height() * scale()),
                 QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the page's drawing need not cover them all.
    image.fill(Qt::white);
    try {
      dialog_.renderPage(page, image);
    } catch (const std::exception& e) {
      // This runs inside paint and timer events, and an exception must not pass through Qt's event
      // loop. The half-drawn image is dropped, not cached.
      dialog_.fail(QString::fromUtf8(e.what()));
      return nullptr;
    }
    ++drawn_;
    cache_.emplace_front(page, std::move(image));
    while (static_cast<int>(cache_.size()) > kCachedPages) cache_.pop_back();
    // The new page was put in front and pages are dropped from the back, so it is still there to
    // be pointed to.
    return &cache_.front().second;
  }

  void drawAhead() {
    // The number is checked again because the timer fires after the paint that set it. The picture
    // is wanted just for the cache, so the result is not used, but a fault still closes the
    // preview through fail().
    if (next_ >= 1 && next_ <= dialog_.pageCount()) imageOf(next_);
  }

  PreviewDialog& dialog_;
  std::list<std::pair<int, QImage>> cache_;  // most recently shown first
  long long drawn_ = 0;
  int next_ = 0;  // the page to draw ahead
  QTimer ahead_;
};

// The job is kept by reference and must outlive the dialog. layout_, area_ and printer_ are built
// from one another, so their order of declaration in the class matters. A fault while the first
// page is counted leaves as an exception, before there is a dialog to close.
PreviewDialog::PreviewDialog(const PrintJob& job, const PageSettings& settings, QWidget* parent)
    : QDialog(parent),
      job_(job),
      settings_(settings),
      layout_(pageLayout(settings)),
      area_(layout_.paintRectPoints().size()),
      // Each page drawn reads its records again (none are kept from the
      // count): the preview shows them as they are when it draws.
      printer_(job, settings, 0) {
  setWindowTitle(QStringLiteral("Podgląd wydruku – %1").arg(QString::fromStdString(job.title)));
  setProperty(kHelpTopicProperty, QStringLiteral("PodgladWydruku"));
  printer_.begin(area_, kPointsPerMm);
  // The first page is shown at once; the rest are counted while it is.
  while (printer_.pageCount() < 1) printer_.paginate(kRowsPerStep);

  auto* print = new QPushButton(QStringLiteral("&Drukuj…"), this);
  auto* save = new QPushButton(QStringLiteral("&Zapisz PDF…"), this);
  auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
  // Enter in the page field goes to the page; it presses no button.
  for (QPushButton* b : {print, save, close}) b->setAutoDefault(false);
  print->setToolTip(QStringLiteral("Drukuje wszystkie strony albo wybrane (Ctrl+P)"));
  save->setToolTip(QStringLiteral("Zapisuje wydruk do pliku PDF (Ctrl+S)"));
  pageBox_ = new QSpinBox(this);
  pageBox_->setPrefix(QStringLiteral("Strona "));
  // Without this, typing 125 would go to pages 1 and 12 on the way.
  pageBox_->setKeyboardTracking(false);
  pageBox_->setToolTip(QStringLiteral("Przejdź do strony"));
  pageLabel_ = new QLabel(this);
  counting_ = new QProgressBar(this);
  counting_->setFormat(QStringLiteral("Liczenie stron… %p%"));
  counting_->setMaximumWidth(240);
  view_ = new PageView(*this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(print);
  bar->addWidget(save);
  bar->addSpacing(16);
  bar->addWidget(pageBox_);
  bar->addWidget(pageLabel_);
  bar->addStretch();
  bar->addWidget(counting_);
  bar->addWidget(close);
  auto* column = new QVBoxLayout(this);
  column->addLayout(bar);
  column->addWidget(view_, 1);

  connect(print, &QPushButton::clicked, this, &PreviewDialog::askPrint);
  connect(save, &QPushButton::clicked, this, &PreviewDialog::askSave);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) {
    // Choosing the page already in the middle must not scroll, or the view would jump back to that
    // page's top.
    if (page != currentPage()) showPage(page);
  });
  new QShortcut(QKeySequence::Print, this, [this] { askPrint(); });
  new QShortcut(QKeySequence::Save, this, [this] { askSave(); });

  // A zero interval fires whenever the event loop has nothing else waiting, so input and painting
  // come before counting.
  counter_.setInterval(0);
  connect(&counter_, &QTimer::timeout, this, &PreviewDialog::countSome);
  // A short printout may be counted in full by the loop for the first page; then neither the timer
  // nor the bar is needed.
  if (!printer_.paginated()) counter_.start();
  counting_->setVisible(!printer_.paginated());

  const QRect screen = parent ? parent->window()->geometry() : QRect(0, 0, 1000, 900);
  // Three quarters of the parent window's width and its full height, but at least 700 by 600.
  // Without a parent the assumed 1000 by 900 gives 750 by 900.
  resize(std::max(700, screen.width() * 3 / 4), std::max(600, screen.height()));
  view_->setFocus();
  showCounted();
}

PreviewDialog::~PreviewDialog() = default;

int PreviewDialog::currentPage() const { return view_->pageAtMiddle(); }

// While the count runs, a page beyond those known leads to the last known one.
void PreviewDialog::showPage(int page) { view_->scrollToPage(std::clamp(page, 1, std::max(1, pageCount()))); }

long long PreviewDialog::pagesDrawn() const { return view_->drawn(); }
int PreviewDialog::cachedPages() const { return view_->cached(); }

// Keeps the first fault, since later ones may follow from it. The closing is put off to the event
// loop because the call can come from the middle of a paint or a count.
void PreviewDialog::fail(const QString& message) {
  if (!fault_.isEmpty()) return;
  fault_ = message;
  counter_.stop();
  QTimer::singleShot(0, this, &QDialog::reject);
}

void PreviewDialog::countSome() {
  QElapsedTimer clock;
  clock.start();
  try {
    // At least one step runs in each turn, and the clock is read between steps, so a slow step can
    // overrun the slice.
    while (!printer_.paginate(kRowsPerStep) && clock.elapsed() < kCountingSliceMs) {
    }
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  if (printer_.paginated()) {
    counter_.stop();
    counting_->hide();
    view_->forget();  // the pages now say how many there are
  }
  // The scroll range grows with each slice, so the pages just found can be reached at once.
  view_->updateRange();
  showCounted();
}

void PreviewDialog::showCounted() {
  const int pages = pageCount();
  const int page = currentPage();
  // Setting the range or the value would otherwise signal a page change and scroll the view the
  // user is moving.
  const QSignalBlocker quiet(pageBox_);
  pageBox_->setRange(1, std::max(1, pages));
  pageBox_->setValue(page);
  if (counted()) {
    pageLabel_->setText(QStringLiteral("z %1").arg(pages));
  } else {
    pageLabel_->setText(QStringLiteral("z co najmniej %1").arg(pages));
    // At least 1, so that an empty printout does not divide by zero. With 2560 of 10240 rows
    // measured the bar shows 25.
    const long long rows = std::max(1LL, printer_.rowCount());
    counting_->setValue(static_cast<int>(100 * printer_.rowsMeasured() / rows));
  }
}

bool PreviewDialog::finishCounting() {
  if (counted()) return true;
  // A modal progress dialog handles events while its value is set; with the timer still running,
  // countSome() could enter the printer in the middle of this loop.
  counter_.stop();
  QProgressDialog progress(QStringLiteral("Liczenie stron wydruku…"), QStringLiteral("Anuluj"), 0, 1000, this);
  progress.setWindowTitle(QStringLiteral("Wydruk"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  try {
    while (!printer_.paginate(4 * kRowsPerStep)) {
      const long long rows = std::max(1LL, printer_.rowCount());
      progress.setValue(static_cast<int>(1000 * printer_.rowsMeasured() / rows));
      if (progress.wasCanceled()) {
        // The user gave up waiting, not the preview: counting goes on in the background from where
        // it stopped.
        counter_.start();
        return false;
      }
    }
  } catch (const std::exception& e) {
    fail(QString::fromUtf8(e.what()));
    return false;
  }
  // The count is complete by now; this call hides the bar, drops the pictures drawn without the
  // total and sets the final scroll range.
  countSome();
  return true;
}

void PreviewDialog::renderPage(int page, QPaintDevice& device) {
  PainterCanvas canvas(device, area_, kPointsPerMm);
  printer_.drawPage(canvas, page - 1);
  canvas.finish();
}

bool PreviewDialog::drawRange(Canvas& canvas, int from, int to) {
  // The maximum is one past the last page, because the progress dialog resets itself on reaching
  // it. For pages 3 to 5 the values run 3, 4, 5 of 6, so it stays up until the canvas is finished.
  QProgressDialog progress(QStringLiteral("Drukowanie…"), QStringLiteral("Anuluj"), from, to + 1, this);
  progress.setWindowTitle(QStringLiteral("Wydruk"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  // The pages printed or saved show one state of the database, as a
  // printout made without the preview does.
  const data::Database::ReadSnapshot snapshot(job_.area->database());
  for (int page = from; page <= to; ++page) {
    // The canvas starts on its first page, so a new one is begun before each page but the first,
    // and no blank sheet follows the last.
    if (page > from) canvas.newPage();
    printer_.drawPage(canvas, page - 1);
    progress.setValue(page);
    if (progress.wasCanceled()) return false;
  }
  canvas.finish();
  return true;
}

bool PreviewDialog::printTo(QPrinter& printer, int from, int to) {
  // The range can be checked only against the full count, so this comes before the clamping.
  if (!finishCounting()) return false;
  from = std::clamp(from, 1, pageCount());
  // A reversed range shrinks to its first page: 5 to 2 becomes 5 to 5.
  to = std::clamp(to, from, pageCount());
  try {
    PainterCanvas canvas(printer, area_, kPointsPerMm);
    return drawRange(canvas, from, to);
  } catch (const std::exception& e) {
    // A fault of the output is told here and the preview stays open, unlike a fault of counting,
    // which goes through fail().
    QMessageBox::warning(this, QStringLiteral("Wydruk"),
                         QStringLiteral("Nie udało się wydrukować: %1").arg(QString::fromUtf8(e.what())));
    return false;
  }
}

bool PreviewDialog::savePdf(const std::string& file, int from, int to, std::string* error) {
  if (!finishCounting()) {
    // An empty fault means that the user stopped the count.
    if (error) *error = fault_.isEmpty() ? "Przerwano liczenie stron" : fault_.toStdString();
    return false;
  }
  from = std::clamp(from, 1, pageCount());
  to = std::clamp(to, from, pageCount());
  const QString title = QString::fromStdString(job_.title);
  // May be called twice: when the direct writer lacks a glyph, the whole range is drawn again
  // through Qt. What drawing throws is turned into the error text by savePdfFile.
  return savePdfFile(file, error, [&](QIODevice& out, PdfWriter writer) {
    if (writer == PdfWriter::Direct) {
      PdfCanvas canvas(out, layout_, title, kCreator);
      if (!drawRange(canvas, from, to)) return Written::Stopped;
      return canvas.lacksGlyphs() ? Written::NeedsQt : Written::Whole;
    }
    QPdfWriter pdf(&out);
    pdf.setPageLayout(layout_);
    pdf.setResolution(600);
    pdf.setTitle(title);
    pdf.setCreator(kCreator);
    PainterCanvas canvas(pdf, area_, kPointsPerMm);
    return drawRange(canvas, from, to) ? Written::Whole : Written::Stopped;
  });
}

void PreviewDialog::askPrint() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(layout_);
  printer.setDocName(QString::fromStdString(job_.title));
  printer.setCreator(kCreator);
  // The print dialog needs the final number of pages for its limits, and so does the default range
  // below.
  if (!finishCounting()) return;
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Drukowanie"));
  dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                    QAbstractPrintDialog::PrintToFile);
  dialog.setMinMax(1, pageCount());
  if (dialog.exec() != QDialog::Accepted) return;
  int from = 1, to = pageCount();
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  } else if (printer.printRange() == QPrinter::CurrentPage) {
    from = to = currentPage();
  }
  // A PDF chosen in the print dialog goes the same way as one saved by the button, so a failed
  // print does not spoil an existing file.
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    std::string error;
    if (!savePdf(printer.outputFileName().toStdString(), from, to, &error))
      QMessageBox::warning(this, QStringLiteral("Wydruk"), QString::fromStdString(error));
    return;
  }
  printTo(printer, from, to);
}

void PreviewDialog::askSave() {
  const QString suggested = QDir::home().filePath(QString::fromStdString(job_.title) + QStringLiteral(".pdf"));
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz wydruk jako PDF"), suggested,
                                                    QStringLiteral("Pliki PDF (*.pdf)"));
  // The user closed the file dialog without choosing.
  if (file.isEmpty()) return;
  std::string error;
  if (!savePdf(file.toStdString(), 1, std::max(1, pageCount()), &error)) {
    if (!error.empty()) QMessageBox::warning(this, QStringLiteral("Wydruk"), QString::fromStdString(error));
  }
}

}  // namespace rodo::print

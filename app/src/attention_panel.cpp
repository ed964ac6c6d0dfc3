#include "rodo/app/attention_panel.h"

#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "rodo/data/breach_handling.h"
#include "rodo/data/database.h"

namespace rodo::app {
namespace {

// How often the panel asks whether anything changed, and how often it reads
// the list again anyway (the clocks move).
constexpr int kWatchMs = 1000;
constexpr qint64 kClockMs = 60000;
constexpr int kItemRole = Qt::UserRole + 1;
// Lines of each kind listed; the rest of a kind is one line saying how many.
constexpr long long kLinesPerKind = 20;

QString more(long long n, const char* what) {
  return QStringLiteral("… oraz %1 %2 – zobacz rejestr").arg(n).arg(QString::fromUtf8(what));
}

}  // namespace

AttentionPanel::AttentionPanel(rodo::data::Database& db, Open open, QWidget* parent)
    : QWidget(parent), db_(db), open_(std::move(open)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(QStringLiteral("<b>Do zrobienia</b>"), this);
  layout->addWidget(heading);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("doZrobienia"));
  // One line each, the whole text in its tooltip: a list of word-wrapped
  // lines costs more to lay out than the rest of the window.
  list_->setUniformItemSizes(true);
  list_->setTextElideMode(Qt::ElideRight);
  list_->setMinimumHeight(list_->fontMetrics().lineSpacing() * 4);
  list_->setMaximumHeight(list_->fontMetrics().lineSpacing() * 9);
  heading->setBuddy(list_);
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemActivated, this, &AttentionPanel::openItem);
  watch_ = new QTimer(this);
  watch_->setInterval(kWatchMs);
  connect(watch_, &QTimer::timeout, this, &AttentionPanel::look);
  watch_->start();
  // Read once the window is up: it opens as fast as it did without the list.
  new QListWidgetItem(QStringLiteral("Sprawdzanie, co wymaga uwagi…"), list_);
  QTimer::singleShot(0, this, &AttentionPanel::refresh);
}

void AttentionPanel::look() {
  try {
    const long long external = db_.externalVersion();
    const long long writes = db_.writeCount(), host = rodo::data::hostTablesVersion();
    const bool changed = external != external_ || writes != writes_ || host != hostTables_;
    if (changed || QDateTime::currentMSecsSinceEpoch() - readAt_ >= kClockMs) refresh();
  } catch (const std::exception& e) {
    // The database is busy (another program writing): the next look tries again.
    qWarning() << "Do zrobienia:" << e.what();
  }
}

void AttentionPanel::refresh() {
  rodo::data::Attention attention;
  try {
    external_ = db_.externalVersion();
    writes_ = db_.writeCount();
    hostTables_ = rodo::data::hostTablesVersion();
    readAt_ = QDateTime::currentMSecsSinceEpoch();
    attention = rodo::data::attentionAt(db_, now(), kLinesPerKind);
  } catch (const std::exception& e) {
    qWarning() << "Do zrobienia:" << e.what();
    return;  // the list shown stays until the next look
  }
  const Instant at = now();
  const QString current = list_->currentItem() ? list_->currentItem()->text() : QString();
  list_->clear();
  items_ = std::move(attention.items);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(rodo::data::attentionText(items_[i], at)), list_);
    item->setData(kItemRole, static_cast<qlonglong>(i));
    item->setToolTip(item->text());
    if (rodo::data::attentionLate(items_[i], at) || rodo::data::attentionNear(items_[i], at))
      item->setForeground(QColor(176, 0, 0));
  }
  const std::pair<long long, const char*> rest[] = {{attention.moreBreaches, "naruszeń"},
                                                    {attention.moreAuthorizations, "upoważnień"},
                                                    {attention.moreProcessing, "czynności przetwarzania"},
                                                    {attention.moreRequests, "żądań osób"}};
  for (const auto& [n, what] : rest)
    if (n > 0) new QListWidgetItem(more(n, what), list_);
  if (list_->count() == 0) {
    auto* quiet = new QListWidgetItem(QStringLiteral("Nic nie wymaga dziś uwagi."), list_);
    quiet->setFlags(Qt::ItemIsEnabled);
    quiet->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
  }
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->text() == current) list_->setCurrentRow(i);
}

QStringList AttentionPanel::lines() const {
  QStringList out;
  for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
  return out;
}

void AttentionPanel::openItem(QListWidgetItem* item) {
  const QVariant index = item ? item->data(kItemRole) : QVariant();
  if (!index.isValid() || !open_) return;
  const auto i = static_cast<std::size_t>(index.toLongLong());
  if (i < items_.size()) open_(items_[i]);
  refresh();
}

}  // namespace rodo::app

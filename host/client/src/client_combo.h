// The widget of POLEKLIENTA: an editable list of the registered client names.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>

namespace rodo::client {

class ClientCombo : public QComboBox {
 public:
  // `names` gives the registered names; it is asked again each time the list
  // opens, so that clients added meanwhile show up.
  ClientCombo(QWidget* parent, std::function<QStringList()> names);

  // Shows a name, whether or not it is registered.
  void setText(const QString& text);
  QString text() const { return currentText(); }

  // Reads the names again, keeping the text shown.
  void reload();

  void showPopup() override;

 private:
  std::function<QStringList()> names_;
};

}  // namespace rodo::client

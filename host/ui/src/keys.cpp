/*
 * Translates the host's key codes and image numbers into Qt keys and icons by searching two
 * constant tables. Both lookups are linear and answer an empty result for a number they don't
 * know, so a caller has to allow for a missing key or picture.
 */
#include "rodo/ui/keys.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <array>

namespace rodo::ui {
namespace {

struct KeyEntry {
  int virtualKey;  // Windows virtual-key code
  Qt::Key key;
};

// The one table of keys the host knows.
constexpr std::array kKeys = {
    KeyEntry{0x08, Qt::Key_Backspace}, KeyEntry{0x09, Qt::Key_Tab},    KeyEntry{0x0D, Qt::Key_Return},
    KeyEntry{0x1B, Qt::Key_Escape},    KeyEntry{0x20, Qt::Key_Space},  KeyEntry{0x21, Qt::Key_PageUp},
    KeyEntry{0x22, Qt::Key_PageDown},  KeyEntry{0x23, Qt::Key_End},    KeyEntry{0x24, Qt::Key_Home},
    KeyEntry{0x25, Qt::Key_Left},      KeyEntry{0x26, Qt::Key_Up},     KeyEntry{0x27, Qt::Key_Right},
    KeyEntry{0x28, Qt::Key_Down},      KeyEntry{0x2D, Qt::Key_Insert}, KeyEntry{0x2E, Qt::Key_Delete},
    KeyEntry{0x70, Qt::Key_F1},        KeyEntry{0x71, Qt::Key_F2},     KeyEntry{0x72, Qt::Key_F3},
    KeyEntry{0x73, Qt::Key_F4},        KeyEntry{0x74, Qt::Key_F5},     KeyEntry{0x75, Qt::Key_F6},
    KeyEntry{0x76, Qt::Key_F7},        KeyEntry{0x77, Qt::Key_F8},     KeyEntry{0x78, Qt::Key_F9},
    KeyEntry{0x79, Qt::Key_F10},       KeyEntry{0x7A, Qt::Key_F11},    KeyEntry{0x7B, Qt::Key_F12},
};

struct ImageEntry {
  int number;             // the host's image number
  const char* themeName;  // freedesktop icon name, used when the desktop has a theme
  // Drawn by the widget style when the icon theme lacks themeName.
  QStyle::StandardPixmap standard;
};

// The one table of button pictures.
constexpr std::array kImages = {
    ImageEntry{1, "document-save", QStyle::SP_DialogSaveButton},
    ImageEntry{2, "dialog-cancel", QStyle::SP_DialogCancelButton},
    ImageEntry{3, "dialog-ok", QStyle::SP_DialogOkButton},
    ImageEntry{4, "document-print", QStyle::SP_FileDialogDetailedView},
    ImageEntry{5, "document-open", QStyle::SP_DialogOpenButton},
    ImageEntry{6, "document-new", QStyle::SP_FileIcon},
    ImageEntry{8, "document-edit", QStyle::SP_FileDialogContentsView},
    ImageEntry{10, "view-refresh", QStyle::SP_BrowserReload},
    ImageEntry{12, "edit-delete", QStyle::SP_TrashIcon},
    ImageEntry{14, "help-contents", QStyle::SP_DialogHelpButton},
    ImageEntry{16, "document-export", QStyle::SP_DialogSaveButton},
    ImageEntry{119, "edit-copy", QStyle::SP_FileLinkIcon},
};

}  // namespace

// A key code is kKeyCodeBase plus the virtual key, plus keys::kCtrl when Ctrl is held. So
// kKeyCodeBase + 0x74 gives Key_F5, and the same code with kCtrl added gives Key_F5 with
// ControlModifier. Unknown codes give nullopt.
std::optional<int> qtKeyOf(long long keyCode) {
  const bool withCtrl = keyCode >= keys::kCtrl + kKeyCodeBase;
  // Below the base this turns negative and matches neither the ranges nor the table.
  const long long vk = keyCode - kKeyCodeBase - (withCtrl ? keys::kCtrl : 0);
  const int modifiers = withCtrl ? static_cast<int>(Qt::ControlModifier) : 0;
  // Only digits and capital letters pass straight through; the code of a small letter such as 'a'
  // is not a key here and ends as nullopt.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
    return static_cast<int>(vk) | modifiers;  // Qt uses ASCII too
  // These keys need the table because their Qt values differ from the virtual-key codes.
  for (const KeyEntry& e : kKeys)
    if (e.virtualKey == vk) return static_cast<int>(e.key) | modifiers;
  return std::nullopt;
}

QIcon iconOf(int imageNumber, const QStyle* style) {
  // A caller without a style of its own gets the application's.
  if (!style) style = QApplication::style();
  for (const ImageEntry& e : kImages)
    if (e.number == imageNumber) {
      // Built before the theme is asked, because fromTheme takes it as the icon to use when the
      // theme has none.
      const QIcon fallback = style ? style->standardIcon(e.standard) : QIcon();
      return QIcon::fromTheme(QString::fromLatin1(e.themeName), fallback);
    }
  // Numbers missing from the table, such as 7, give a null icon.
  return {};
}

}  // namespace rodo::ui

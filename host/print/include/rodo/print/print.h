// Printing a browser: the printout of every row of a work area in its order,
// shown in a print preview (from which the user prints or saves a PDF) or
// written straight to a PDF file. The Qt host codes against this header.
#pragma once

#include <string>
#include <vector>

#include "rodo/runtime/value.h"

class QWidget;

namespace rodo::data {
class WorkArea;
}

namespace rodo::print {

// One printed column, as the browser has it.
struct Column {
  std::string header;    // header lines joined by "\r"
  int width = 10;        // in characters; the printout keeps the proportions; 0 hides it
  char type = 'C';       // 'C' text, 'D' date, 'L' logical
  bool logical = false;  // shown as "Tak"/"Nie" whatever the type letter
  rodo::Value accessor;  // block reading the field of the current record
  int sortNumber = 0;    // the browser's sort number of the column; 0 when it cannot sort
};

// What to print: the window's title, its columns and the rows of a work area.
struct PrintJob {
  std::string title;
  std::vector<Column> columns;
  rodo::data::WorkArea* area = nullptr;  // rows in its current order
  rodo::Value parameters;                // a ParametryWydruku object, or empty for the defaults
  // Lines printed under the title on every page (who the controller is).
  std::vector<std::string> heading = {};
};

// Shows the print preview of the job, modal over `parent`, from which the user
// prints or saves a PDF; a progress dialog runs while the pages are prepared.
// While a PdfRedirect lives, writes that PDF instead and shows nothing.
// Faults are shown to the user as Polish messages; nothing is thrown.
void preview(const PrintJob& job, QWidget* parent);

// A printout of one record: its title, the lines under it, and each of its
// fields as a label over the whole value, wrapped over as many lines and
// pages as it takes.
struct RecordEntry {
  std::string label;
  std::string value;  // empty: printed as a dash
};
struct RecordJob {
  std::string title;
  std::vector<std::string> heading;
  std::vector<RecordEntry> entries;
};
// As preview() and printPdf() for a register: the preview of the record's
// printout (or, while a PdfRedirect lives, that PDF), and the PDF file.
void previewRecord(const RecordJob& job, QWidget* parent);
bool printRecordPdf(const RecordJob& job, const std::string& file, std::string* error);

// Writes the printout to a PDF file. Answers true on success; otherwise false
// with a Polish `error` (when given), and an existing file of that name is
// left as it was. Needs a QGuiApplication.
bool printPdf(const PrintJob& job, const std::string& file, std::string* error);

// While an object of this class lives, preview() writes the printout to the
// given PDF file instead of showing the preview: printing from the command
// line through a register's own print action. One at a time.
class PdfRedirect {
 public:
  explicit PdfRedirect(std::string file);
  ~PdfRedirect();
  PdfRedirect(const PdfRedirect&) = delete;
  PdfRedirect& operator=(const PdfRedirect&) = delete;

  // True once preview() has been called while this object lived.
  bool printed() const { return printed_; }
  // True when the last such call wrote the file.
  bool ok() const { return ok_; }
  // The Polish error of the last failed call; empty otherwise.
  const std::string& error() const { return error_; }

 private:
  friend void preview(const PrintJob&, QWidget*);
  friend void previewRecord(const RecordJob&, QWidget*);
  std::string file_;
  bool printed_ = false;
  bool ok_ = false;
  std::string error_;
};

// Announces the class function ParametryWydruku to the run-time environment
// (so that evaluate("ParametryWydruku()") answers the class) and makes the
// printout's fonts available. Needs a QGuiApplication.
void install();
// Withdraws ParametryWydruku.
void uninstall();

}  // namespace rodo::print

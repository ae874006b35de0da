#pragma once
// Printing a prepared report through Qt's print dialog.
#include "platform/report/core/PrReport.h"

#include <functional>

class QPrinter;
class QWidget;

namespace vz::report {

// The print set-up dialog on `printer` (page range limited to the report's pages); true when it
// was confirmed. Tests replace the dialog with PrintDialogHook.
bool SetupPrintParams(TprReport& report, QPrinter& printer, QWidget* parent = nullptr);
// Prints the prepared pages in the printer's page range (all when none), each copy in turn when
// the printer does not collate copies itself.
void PrintPreparedReport(TprReport& report, QPrinter& printer);

// When set, SetupPrintParams calls it instead of opening the dialog.
extern std::function<bool(QPrinter& printer, QWidget* parent)> PrintDialogHook;

} // namespace vz::report

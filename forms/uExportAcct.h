#pragma once

#include <QString>
#include <functional>

class QWidget;

// Export from the accounts page: says plainly that the file is not encrypted and asks, lets the
// user choose the file, writes it readable by the owner only and reports how many accounts went
// out. `chooseFile` asks for the file name (empty: the user gave up); by default a save dialog.
// Returns the number exported, or -1 when nothing was written.
int ExportAccounts(QWidget* parent, const QString& category,
                   const std::function<QString()>& chooseFile = {});

// The Terminal page's protection menu: read-out and write protection, and the option bytes.
#include "MainWindow.h"
#include "WidgetHelpers.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>

void MainWindow::readProtectClick() { startCommandRun(RunOperation::ReadoutProtect); }

void MainWindow::readUnprotectClick()
{
    const auto answer = QMessageBox::warning(
        this, "Read unprotect",
        "Lifting read-out protection ERASES THE WHOLE FLASH of the chip: the program and any data in it are gone. "
        "Go on?",
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        startCommandRun(RunOperation::ReadoutUnprotect);
}

void MainWindow::writeProtectClick()
{
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, "Write protect", "Sectors (or pages) to protect, e.g. 0-3,7:", QLineEdit::Normal, "0", &ok);
    if (!ok)
        return;
    // Numbers and ranges, each a sector the command can name (0 to 255).
    static const QRegularExpression item("^\\s*(\\d{1,3})\\s*(?:-\\s*(\\d{1,3})\\s*)?$");
    std::vector<uint16_t> sectors;
    for (const QString& part : text.split(',')) {
        const auto match = item.match(part);
        const int first = match.captured(1).toInt();
        const int last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
        if (!match.hasMatch() || last > 255 || first > last) {
            openMessage("Write protect: \"" + text + "\" is not a list such as 0-3,7 of sectors 0 to 255",
                        windowTitle(), QMessageBox::Critical);
            return;
        }
        for (int s = first; s <= last; ++s)
            if (std::find(sectors.begin(), sectors.end(), s) == sectors.end())
                sectors.push_back(static_cast<uint16_t>(s));
    }
    std::sort(sectors.begin(), sectors.end());
    FProtectSectors = sectors;
    startCommandRun(RunOperation::WriteProtect);
}

void MainWindow::writeUnprotectClick() { startCommandRun(RunOperation::WriteUnprotect); }

void MainWindow::optionBytesClick() { startCommandRun(RunOperation::ReadOptionBytes); }

/*
 * Builds a column of bootloader command buttons beside a read-only, black-and-yellow log. Each
 * click or protection-menu choice is forwarded as a signal of its own. The page runs no commands
 * itself: its user connects the signals, writes output through appendLine and enables the buttons
 * that commandButtons lists.
 */
#include "TerminalPage.h"

#include "WidgetHelpers.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

TerminalPage::TerminalPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("AdvTabSheet4");
    FGetButton = button(this, "btnGet00", "GET 0x00", {6, 6, 116, 32});
    FGetVersionButton = button(this, "btnGet01", "GET VER  0x01", {6, 42, 116, 32});
    FGetIdButton = button(this, "btnGet02", "GET ID 0x02", {6, 78, 116, 32});
    FEraseButton = button(this, "btnErase", "Flash ERASE", {6, 114, 116, 32});
    FGoButton = button(this, "btnGoJump", "GO JUMP", {6, 150, 116, 32});
    FProtectionButton = button(this, "btnProtection", "PROTECTION", {6, 186, 116, 32});
    auto* menu = new QMenu(FProtectionButton);
    // Adds one named menu entry whose trigger emits the given signal of the page. The helper
    // captures menu by reference, so it is used only within the constructor.
    const auto item = [&](const char* name, const QString& text, void (TerminalPage::*chosen)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, chosen);
    };
    item("actReadProtect", "Read protect 0x82", &TerminalPage::readProtectChosen);
    item("actReadUnprotect", "Read unprotect 0x92 (erases the flash)", &TerminalPage::readUnprotectChosen);
    item("actWriteProtect", "Write protect 0x63 ...", &TerminalPage::writeProtectChosen);
    item("actWriteUnprotect", "Write unprotect 0x73", &TerminalPage::writeUnprotectChosen);
    item("actOptionBytes", "Option bytes", &TerminalPage::optionBytesChosen);
    // PROTECTION gets no clicked connection; its menu items are its only actions.
    FProtectionButton->setMenu(menu);
    // The six command buttons end at 218 pixels, so the clear button sits apart at 254.
    auto* clear = button(this, "btnOpenHex", "clear", {6, 254, 116, 26}, " Clear Terminal  [RALT+R] ");
    FLog = place(new QPlainTextEdit(this), "Memo1", {128, 6, 478, 276});
    FLog->setReadOnly(true);
    FLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    FLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The Monospace hint means that where Courier New is missing, a fixed-width font is still
    // chosen and the log's columns stay aligned.
    QFont courier("Courier New");
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(12);
    FLog->setFont(courier);
    setColour(FLog, QPalette::Base, Qt::black);
    setColour(FLog, QPalette::Text, Qt::yellow);

    // Clear is handled within the page and emits no signal.
    connect(clear, &QPushButton::clicked, FLog, &QPlainTextEdit::clear);
    connect(FGetButton, &QPushButton::clicked, this, &TerminalPage::getClicked);
    connect(FGetVersionButton, &QPushButton::clicked, this, &TerminalPage::getVersionClicked);
    connect(FGetIdButton, &QPushButton::clicked, this, &TerminalPage::getIdClicked);
    connect(FEraseButton, &QPushButton::clicked, this, &TerminalPage::eraseClicked);
    connect(FGoButton, &QPushButton::clicked, this, &TerminalPage::goClicked);
}

// Each call adds one paragraph at the end of the log; since wrapping is off, long lines scroll
// sideways.
void TerminalPage::appendLine(const std::string& line) { FLog->appendPlainText(QString::fromStdString(line)); }

std::vector<QPushButton*> TerminalPage::commandButtons() const
{
    return {FGetButton, FGetVersionButton, FGetIdButton, FEraseButton, FGoButton, FProtectionButton};
}

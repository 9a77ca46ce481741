#pragma once
#include <QWidget>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

// The Terminal page: the single bootloader commands, the protection menu and the log
// every run writes its lines to.
class TerminalPage : public QWidget {
    Q_OBJECT
public:
    explicit TerminalPage(QWidget* parent = nullptr);

    void appendLine(const std::string& line);
    // Its command buttons (GET, GET VER, GET ID, ERASE, GO, PROTECTION), which the window
    // enables and disables with its other commands.
    std::vector<QPushButton*> commandButtons() const;

signals:
    void getClicked();
    void getVersionClicked();
    void getIdClicked();
    void eraseClicked();
    void goClicked();
    // The protection menu's items.
    void readProtectChosen();
    void readUnprotectChosen();
    void writeProtectChosen();
    void writeUnprotectChosen();
    void optionBytesChosen();

private:
    QPushButton* FGetButton;
    QPushButton* FGetVersionButton;
    QPushButton* FGetIdButton;
    QPushButton* FEraseButton;
    QPushButton* FGoButton;
    QPushButton* FProtectionButton;
    QPlainTextEdit* FLog;
};

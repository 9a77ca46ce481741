// The Wi-Fi side of the window: the module search, the list window's rows, and starting and
// stopping the link to one module.
#include "BusyIndicator.h"
#include "ModuleCommandTexts.h"
#include "Picture.h"
#include "QsTools.h"
#include "StatusBarPanels.h"
#include "Unit1.h"
#include "frmWiFiListU.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

void setButtonColour(QPushButton* button, const QColor& colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
}

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// Shows the list window, if there is one, with its busy bar running and the list hidden. It sets a
// wait cursor, refreshes the local address and asks for the module list. The answer comes through
// QsBootload1GetWiFiList, or through QsBootload1ActionEnd when nothing is found.
void TForm1::AdvGlowButton3Click()
{
    if (frmWiFiList) {
        frmWiFiList->pbar->show();
        frmWiFiList->pbar->start();
        frmWiFiList->ListView1->hide();
        frmWiFiList->ListView1->setGeometry(frmWiFiList->rect());
        setTextColour(frmWiFiList->Label1, QColor("#0080ff"));
        frmWiFiList->Label1->setText("WiFi searching\r\nwait...");
        frmWiFiList->show();
        frmWiFiList->raise();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QsUDPS1.RefreshPcIP();
    QsBootload1.SetLocalIP(ComboBox6->currentText().toStdString());
    ShowBusy();
    StatusBar1->setPanelText(0, "WiFi search...");
    QsBootload1.GetWiFiModulesList();
}

// Rows are the smaller of the list's size and cnt clamped at zero, e.g. cnt 5 with 3 items gives 3
// rows and cnt -1 gives none. The status bar still shows cnt as reported.
void TForm1::QsBootload1GetWiFiList(TQsBootload*, const std::vector<TWIFIitem>& WiFiList, int32_t cnt)
{
    if (frmWiFiList) {
        QTreeWidget* list = frmWiFiList->ListView1;
        list->clear();
        const auto rows = std::min<size_t>(WiFiList.size(), static_cast<size_t>(std::max(cnt, 0)));
        for (size_t i = 0; i < rows; ++i) {
            const TWIFIitem& item = WiFiList[i];
            auto* row = new QTreeWidgetItem(list, {"", QString::fromStdString(item.IP), QString::fromStdString(item.Port),
                                                   QString::fromStdString(item.Name), QString::fromStdString(item.Baudrate)});
            row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
            row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
            // The module kind has no column: kept with the row as the list's last text.
            row->setData(4, Qt::UserRole, item.isESP ? "*" : "");
            // A row counts as linked only while a link is active to that row's address. The state
            // kept in column 0's user data lets the list window read it back.
            const bool linked = QsBootload1.WiFiActive() && QsBootload1.RemoteIP() == item.IP;
            row->setData(0, Qt::UserRole, linked ? TfrmWiFiList::Connected : TfrmWiFiList::NotConnected);
            row->setIcon(0, QIcon(linked ? ":/pictures/row_connected.svg" : ":/pictures/row_idle.svg"));
        }
        list->show();
    }
    StatusBar1->setPanelText(0, "WiFi found: " + QString::number(cnt));
    HideBusy();
}

void TForm1::QsBootload1ActionEnd(TQsBootload*, TQBaction action, int32_t status)
{
    // A finished list action with status 0 means no module answered. The busy mark is hidden
    // whatever the action.
    if (action == _wifi_list && status == 0) {
        if (frmWiFiList) {
            setTextColour(frmWiFiList->Label1, Qt::red);
            // A lone carriage return does not break a label's line.
            frmWiFiList->Label1->setText("WiFi\nNot found !");
        }
        StatusBar1->setPanelText(0, "WiFi not found");
    }
    HideBusy();
}

void TForm1::QsBootload1Status(TQsBootload*, const std::string& Description, int32_t Error)
{
    // setOverrideCursor stacks, and a search can push more than one, so every override is popped.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (Description == "connecting") {
        StatusBar1->setPanelText(0, "WiFi connecting...");
        return;
    }
    // Status reports with no error change nothing else, so the busy mark stays up.
    if (Error == 0)
        return;
    if (Error == StatusCode::TimedOut && frmWiFiList) {
        frmWiFiList->pbar->stop();
        frmWiFiList->pbar->hide();
    }
    HideBusy();
}

// Toggles the link. It needs a local address in both directions, and a running link is stopped and
// the list's selection cleared. The remote address and port are set before activation, so the
// connection uses the fields' current text.
void TForm1::btnWiFiStartClick()
{
    if (ComboBox6->currentText().trimmed().isEmpty()) {
        ShowMsg("Local IP nedded ! ", " BŁĄD !", QMessageBox::Critical);
        return;
    }
    if (QsBootload1.WiFiActive()) {
        QsBootload1.SetWiFiActive(false);
        if (frmWiFiList)
            frmWiFiList->DeselectAllIp();
        HideBusy();
        return;
    }
    StatusBar1->setPanelText(0, "WiFi connecting...");
    btnWiFiStart->setText("czekaj");
    DelayWithMessages(250);
    QsBootload1.SetRemoteIP(edIP->text().toStdString());
    QsBootload1.SetRemotePort(edPort->text().toStdString());
    QsBootload1.SetWiFiActive(true);
    ShowBusy();
}

// On success the local address box and the remote address fields are locked, the module pictures
// are picked by its kind, and the module gets a title text. Failure unlocks them and hides all
// four module pictures. Either way the address fields are enabled exactly when not connected.
void TForm1::QsBootload1WiFiConnect(TQsBootload*, bool Success)
{
    if (Success) {
        btnWiFiStart->setText("STOP");
        setButtonColour(btnWiFiStart, QColor("#ffc1c1"));
        GroupBox1->setTitle(" Connected ");
        if (frmWiFiList) {
            frmWiFiList->ZaznaczIP();
            frmWiFiList->ListView1->show();
        }
        StatusBar1->setPanelText(0, "WiFi Connected");
        ComboBox6->setEnabled(false);
        imgESP8266->hide();
        imgDravoWIFI->hide();
        const bool esp = QsBootload1.IsESP8266();
        imgESP8266->setVisible(esp);
        imgDVOespWIFI->setVisible(esp);
        imgDravoWIFI->setVisible(!esp);
        imgDvoWIFI->setVisible(!esp);
        UpdateControlStates();
        SendModuleText(ModuleCommandTexts::title("STM32,BOOT,LOADER"));
    } else {
        btnWiFiStart->setText("START");
        StatusBar1->setPanelText(0, "WiFi Disconnected");
        setButtonColour(btnWiFiStart, QColor("#00ff80"));
        GroupBox1->setTitle(" Disconnected ");
        ComboBox6->setEnabled(true);
        for (Picture* kind : {imgDravoWIFI, imgESP8266, imgDvoWIFI, imgDVOespWIFI})
            kind->hide();
        UpdateControlStates();
    }
    imgWiFiGray->setVisible(!Success);
    for (QWidget* address : std::initializer_list<QWidget*>{Label5, Label3, edIP, edPort})
        address->setEnabled(!Success);
    HideBusy();
}

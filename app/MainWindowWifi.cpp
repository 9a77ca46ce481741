// The Wi-Fi side of the window: the module search, what the module list window shows, and
// starting and stopping the link to one module.
#include "BusyIndicator.h"
#include "MainWindow.h"
#include "ModuleCommandTexts.h"
#include "ModuleListWindow.h"
#include "Picture.h"
#include "StatusBarPanels.h"
#include "TrimText.h"
#include "WidgetHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

void setButtonColour(QPushButton* button, const QColor& colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
}

} // namespace

void MainWindow::searchButtonClick()
{
    if (FModuleList)
        FModuleList->showSearching();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FComponents.computer.refreshIp();
    FComponents.moduleBridge.setLocalIp(FLocalIpBox->currentText().toStdString());
    showBusy();
    FStatusBar->setPanelText(0, "WiFi search...");
    FComponents.moduleBridge.getWifiModulesList();
}

void MainWindow::modulesFound(const std::vector<ModuleListItem>& modules)
{
    if (FModuleList) {
        const BridgeController& bridge = FComponents.moduleBridge;
        FModuleList->showModules(modules, modules.size(),
                                 bridge.wifiActive() ? std::optional(bridge.remoteIp()) : std::nullopt);
    }
    FStatusBar->setPanelText(0, "WiFi found: " + QString::number(modules.size()));
    hideBusy();
}

void MainWindow::searchEnded(const SearchEnd& end)
{
    if (end.kind == SearchEnd::Kind::NoneFound) {
        if (FModuleList)
            FModuleList->showNotFound();
        FStatusBar->setPanelText(0, "WiFi not found");
    }
    hideBusy();
}

void MainWindow::linkConnecting()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    FStatusBar->setPanelText(0, "WiFi connecting...");
}

void MainWindow::bridgeStatus(const BridgeStatus& status)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (status.kind == BridgeStatus::Kind::Connected)
        return;
    if (status.kind == BridgeStatus::Kind::TimedOut && FModuleList)
        FModuleList->stopSearchBusy();
    hideBusy();
}

void MainWindow::workerNote(const std::string& line) { appendLog("[ DEBUG: " + line + " ]"); }

void MainWindow::linkButtonClick()
{
    // Pressed again while the link is about to be set up.
    if (FModuleLinkStarting)
        return;
    if (FLocalIpBox->currentText().trimmed().isEmpty()) {
        showMessage("Local IP nedded ! ", " BŁĄD !", QMessageBox::Critical);
        return;
    }
    if (FComponents.moduleBridge.wifiActive()) {
        FComponents.moduleBridge.setWifiActive(false);
        if (FModuleList)
            FModuleList->unmarkAllModules();
        hideBusy();
        return;
    }
    FStatusBar->setPanelText(0, "WiFi connecting...");
    FLinkButton->setText("czekaj");
    FModuleLinkStarting = true;
    QTimer::singleShot(std::chrono::milliseconds(250), Qt::PreciseTimer, this, [this] { startModuleLink(); });
}

void MainWindow::startModuleLink()
{
    FModuleLinkStarting = false;
    FComponents.moduleBridge.setRemoteIp(FRemoteIpBox->text().toStdString());
    FComponents.moduleBridge.setRemotePort(FRemotePortBox->text().toStdString());
    FComponents.moduleBridge.setWifiActive(true);
    showBusy();
}

void MainWindow::linkChanged(bool up)
{
    if (up) {
        FLinkButton->setText("STOP");
        setButtonColour(FLinkButton, QColor("#ffc1c1"));
        FModuleGroup->setTitle(" Connected ");
        if (FModuleList)
            FModuleList->markLinkedModule();
        FStatusBar->setPanelText(0, "WiFi Connected");
        FLocalIpBox->setEnabled(false);
        FEspPicture->hide();
        FModulePicture->hide();
        const bool esp = FComponents.moduleBridge.isEsp8266();
        FEspPicture->setVisible(esp);
        FEspBadge->setVisible(esp);
        FModulePicture->setVisible(!esp);
        FModuleBadge->setVisible(!esp);
        updateControlStates();
        sendModuleText(ModuleCommandTexts::title("STM32,BOOT,LOADER"));
    } else {
        FLinkButton->setText("START");
        FStatusBar->setPanelText(0, "WiFi Disconnected");
        setButtonColour(FLinkButton, QColor("#00ff80"));
        FModuleGroup->setTitle(" Disconnected ");
        FLocalIpBox->setEnabled(true);
        for (Picture* kind : {FModulePicture, FEspPicture, FModuleBadge, FEspBadge})
            kind->hide();
        updateControlStates();
    }
    FWifiIdlePicture->setVisible(!up);
    for (QWidget* address : std::initializer_list<QWidget*>{FRemoteIpLabel, FRemotePortLabel, FRemoteIpBox, FRemotePortBox})
        address->setEnabled(!up);
    hideBusy();
}

std::string MainWindow::showRemoteModule(const std::string& ipPort)
{
    FRemoteIpBox->setToolTip(QString::fromStdString(ipPort));
    const auto colon = ipPort.find(':');
    FRemoteIpBox->setText(QString::fromStdString(trimText(ipPort.substr(0, colon))));
    FRemotePortBox->setText(QString::fromStdString(trimText(ipPort.substr(colon + 1))));
    return FRemoteIpBox->text().toStdString();
}

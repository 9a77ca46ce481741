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
    if (moduleList)
        moduleList->showSearching();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    components.udpMessages.RefreshPcIP();
    components.moduleBridge.SetLocalIP(localIpBox->currentText().toStdString());
    showBusy();
    statusBar->setPanelText(0, "WiFi search...");
    components.moduleBridge.GetWiFiModulesList();
}

void MainWindow::moduleListReceived(BridgeController*, const std::vector<ModuleListItem>& WiFiList, int32_t cnt)
{
    if (moduleList) {
        const auto rows = std::min<size_t>(WiFiList.size(), static_cast<size_t>(std::max(cnt, 0)));
        const BridgeController& bridge = components.moduleBridge;
        moduleList->showModules(WiFiList, rows, bridge.WiFiActive() ? std::optional(bridge.RemoteIP()) : std::nullopt);
    }
    statusBar->setPanelText(0, "WiFi found: " + QString::number(cnt));
    hideBusy();
}

void MainWindow::bridgeActionEnded(BridgeController*, BridgeAction action, int32_t status)
{
    if (action == ModuleListAction && status == 0) {
        if (moduleList)
            moduleList->showNotFound();
        statusBar->setPanelText(0, "WiFi not found");
    }
    hideBusy();
}

void MainWindow::bridgeStatus(BridgeController*, const std::string& Description, int32_t Error)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (Description == "connecting") {
        statusBar->setPanelText(0, "WiFi connecting...");
        return;
    }
    if (Error == 0)
        return;
    if (Error == StatusCode::TimedOut && moduleList)
        moduleList->stopSearchBusy();
    hideBusy();
}

void MainWindow::linkButtonClick()
{
    // Pressed again while the link is about to be set up.
    if (moduleLinkStarting)
        return;
    if (localIpBox->currentText().trimmed().isEmpty()) {
        showMessage("Local IP nedded ! ", " BŁĄD !", QMessageBox::Critical);
        return;
    }
    if (components.moduleBridge.WiFiActive()) {
        components.moduleBridge.SetWiFiActive(false);
        if (moduleList)
            moduleList->unmarkAllModules();
        hideBusy();
        return;
    }
    statusBar->setPanelText(0, "WiFi connecting...");
    linkButton->setText("czekaj");
    moduleLinkStarting = true;
    QTimer::singleShot(std::chrono::milliseconds(250), Qt::PreciseTimer, this, [this] { startModuleLink(); });
}

void MainWindow::startModuleLink()
{
    moduleLinkStarting = false;
    components.moduleBridge.SetRemoteIP(remoteIpBox->text().toStdString());
    components.moduleBridge.SetRemotePort(remotePortBox->text().toStdString());
    components.moduleBridge.SetWiFiActive(true);
    showBusy();
}

void MainWindow::moduleLinkChanged(BridgeController*, bool Success)
{
    if (Success) {
        linkButton->setText("STOP");
        setButtonColour(linkButton, QColor("#ffc1c1"));
        moduleGroup->setTitle(" Connected ");
        if (moduleList)
            moduleList->markLinkedModule();
        statusBar->setPanelText(0, "WiFi Connected");
        localIpBox->setEnabled(false);
        espPicture->hide();
        modulePicture->hide();
        const bool esp = components.moduleBridge.IsESP8266();
        espPicture->setVisible(esp);
        espBadge->setVisible(esp);
        modulePicture->setVisible(!esp);
        moduleBadge->setVisible(!esp);
        updateControlStates();
        sendModuleText(ModuleCommandTexts::title("STM32,BOOT,LOADER"));
    } else {
        linkButton->setText("START");
        statusBar->setPanelText(0, "WiFi Disconnected");
        setButtonColour(linkButton, QColor("#00ff80"));
        moduleGroup->setTitle(" Disconnected ");
        localIpBox->setEnabled(true);
        for (Picture* kind : {modulePicture, espPicture, moduleBadge, espBadge})
            kind->hide();
        updateControlStates();
    }
    wifiIdlePicture->setVisible(!Success);
    for (QWidget* address : std::initializer_list<QWidget*>{remoteIpLabel, remotePortLabel, remoteIpBox, remotePortBox})
        address->setEnabled(!Success);
    hideBusy();
}

std::string MainWindow::showRemoteModule(const std::string& ipPort)
{
    remoteIpBox->setToolTip(QString::fromStdString(ipPort));
    const auto colon = ipPort.find(':');
    remoteIpBox->setText(QString::fromStdString(TrimText(ipPort.substr(0, colon))));
    remotePortBox->setText(QString::fromStdString(TrimText(ipPort.substr(colon + 1))));
    return remoteIpBox->text().toStdString();
}

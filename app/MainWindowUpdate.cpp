// The update check's result in the status bar, and the update wizard it opens when clicked.
#include "MainWindow.h"
#include "StatusBarPanels.h"
#include "UpdateCheck.h"
#include "UpdateWizard.h"
#include "VersionText.h"
#include "WidgetHelpers.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

void MainWindow::updateCheckFinished()
{
    if (FUpdateResultHandled)
        return;
    FUpdateResultHandled = true;
    showUpdateResult();
}

void MainWindow::showUpdateResult()
{
    if (FUpdateResultShown)
        return;
    FUpdateResultShown = true;
    if (FComponents.updateCheck->newVersionAvailable()) {
        FStatusBar->setPanelText(1, "<FONT size=\"14\" face=\"Consolas\" color=\"#ff0044\"><B><blink>Click && get "
                                   "update: ver." +
                                       FComponents.updateCheck->newVersionInfo() + "</blink></B></font>");
        FStatusBar->setPanel1Dark(true);
        return;
    }
    QString text = "It's current ver. of Va Dodeduzora VAZ32 " + QString::fromStdString(getVersionText());
    if (FComponents.updateCheck->newVersionInfo().isEmpty())
        text += " (web check error)";
    FStatusBar->setPanelText(1, text);
}

void MainWindow::statusPanelClick(int panelIndex)
{
    if (panelIndex != 1)
        return;
    UpdateWizard wizard(QUrl(FComponents.updateUrl), APP_VERSION, FComponents.downloadFolder, this);
    wizard.exec();
    if (wizard.restartAsked())
        restartAfterUpdate();
}

void MainWindow::restartAfterUpdate()
{
    // Saved before the new program starts and reads them.
    stopRunAndSaveSettings();
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1))) {
        openMessage("The updated program could not be started: start it again by hand.", windowTitle(),
                    QMessageBox::Critical);
        return;
    }
    close();
}

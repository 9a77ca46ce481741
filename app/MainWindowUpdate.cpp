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
    if (updateResultHandled)
        return;
    updateResultHandled = true;
    showUpdateResult();
}

void MainWindow::showUpdateResult()
{
    if (updateResultShown)
        return;
    updateResultShown = true;
    if (components.updateCheck->newVersionAvailable()) {
        statusBar->setPanelText(1, "<FONT size=\"14\" face=\"Consolas\" color=\"#ff0044\"><B><blink>Click && get "
                                   "update: ver." +
                                       components.updateCheck->newVersionInfo() + "</blink></B></font>");
        statusBar->setPanel1Dark(true);
        return;
    }
    QString text = "It's current ver. of Va Dodeduzora VAZ32 " + QString::fromStdString(GetVersionText());
    if (components.updateCheck->newVersionInfo().isEmpty())
        text += " (web check error)";
    statusBar->setPanelText(1, text);
}

void MainWindow::statusPanelClick(int PanelIndex)
{
    if (PanelIndex != 1)
        return;
    UpdateWizard wizard(QUrl(components.updateUrl), APP_VERSION, components.downloadFolder, this);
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

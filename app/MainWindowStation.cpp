// The Station page in the window: placed after the pages the program always had, its
// UPLOAD caption and record failures shown, and each upload equipped by it.
#include "MainWindow.h"
#include "MarkupLabel.h"
#include "WidgetHelpers.h"

#include <QPushButton>
#include <QTabWidget>

void MainWindow::createStationPage()
{
    FStationPage = new StationPage(FComponents.settingsStore);
    FMainPages->addTab(FStationPage, " Station");
    connect(FStationPage, &StationPage::uploadCaptionChanged, this, [this](const QString& caption, const QString& tip) {
        FUploadButton->setText(caption);
        FUploadButton->setToolTip(tip);
    });
    connect(FStationPage, &StationPage::recordNotWritten, this,
            [this](const QString& line) { appendLog(line.toStdString()); });
}

bool MainWindow::equipUpload(RunSetup& setup, std::shared_ptr<RunObserver>& record)
{
    const auto refusal = FStationPage->equip(setup, record);
    if (!refusal)
        return true;
    FResultLabel->hide();
    showMessage(QString::fromStdString(*refusal), " Station", QMessageBox::Critical);
    return false;
}

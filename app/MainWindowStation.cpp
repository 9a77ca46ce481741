// The Station page: the file every upload is recorded to, and the counter the serial
// number each board gets comes from (where it goes, how it is written); the next number
// shows on the UPLOAD button.
#include "MainWindow.h"
#include "MarkupLabel.h"
#include "ProgramSettings.h"
#include "RunRecord.h"
#include "SerialCounter.h"
#include "WidgetHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const char* const StationCaption = " Station";
const char* const NotSet = "(none)";

QString chooseFile(QWidget* parent, const char* name, const QString& title, QFileDialog::AcceptMode mode,
                   QFileDialog::FileMode fileMode)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(name);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString shownPath(const std::string& path) { return path.empty() ? NotSet : QString::fromStdString(path); }

// A file's row in a group: the button that chooses it, the one that clears it, and the
// path chosen.
struct FileChoice {
    QPushButton* choose;
    QPushButton* none;
    QLabel* path;
};

FileChoice placeFileChoice(QGroupBox* group, const char* chooseText, const char* chooseName, const char* noneName,
                           const char* pathName)
{
    return {place(new QPushButton(chooseText, group), chooseName, {10, 22, 116, 26}),
            place(new QPushButton("none", group), noneName, {10, 50, 116, 24}),
            place(new QLabel(NotSet, group), pathName, {136, 22, 454, 26})};
}

} // namespace

void MainWindow::createStationPage()
{
    FStationPage = new QWidget;
    FStationPage->setObjectName("tabStation");
    FMainPages->addTab(FStationPage, StationCaption);
    auto* record = new QGroupBox(" Record of every upload (JSON Lines) ", FStationPage);
    record->setGeometry(6, 6, 600, 82);
    const FileChoice recordFile = placeFileChoice(record, "Record to...", "btnRecordTo", "btnNoRecord", "lbRecordFile");
    FRecordToButton = recordFile.choose;
    FNoRecordButton = recordFile.none;
    FRecordPathLabel = recordFile.path;

    auto* serial = new QGroupBox(" Serial numbers, written after the verify ", FStationPage);
    serial->setGeometry(6, 96, 600, 112);
    const FileChoice counter =
        placeFileChoice(serial, "Counter...", "btnSerialCounter", "btnNoSerialCounter", "lbSerialCounter");
    FSerialCounterButton = counter.choose;
    FNoSerialCounterButton = counter.none;
    FSerialCounterLabel = counter.path;
    auto* at = new QLabel("at", serial);
    at->setGeometry(136, 80, 20, 22);
    FSerialAddressBox = new QLineEdit(serial);
    FSerialAddressBox->setObjectName("edSerialAddress");
    FSerialAddressBox->setGeometry(160, 80, 100, 22);
    FSerialAddressBox->setToolTip(" erased flash the image does not use ");
    auto* as = new QLabel("as", serial);
    as->setGeometry(272, 80, 20, 22);
    FSerialFormatBox = new QComboBox(serial);
    FSerialFormatBox->setObjectName("cbSerialFormat");
    FSerialFormatBox->setGeometry(296, 80, 100, 22);
    FSerialFormatBox->setEditable(true);
    FSerialFormatBox->addItems({"u32le", "ascii:8"});
    FSerialFormatBox->setToolTip(" u32le, or ascii:N for N decimal digits ");

    connect(FRecordToButton, &QPushButton::clicked, this, &MainWindow::recordToClick);
    connect(FNoRecordButton, &QPushButton::clicked, this, &MainWindow::noRecordClick);
    connect(FSerialCounterButton, &QPushButton::clicked, this, &MainWindow::serialCounterClick);
    connect(FNoSerialCounterButton, &QPushButton::clicked, this, &MainWindow::noSerialCounterClick);
    connect(FSerialAddressBox, &QLineEdit::editingFinished, this, &MainWindow::serialPlaceChanged);
    connect(FSerialFormatBox, &QComboBox::currentTextChanged, this, &MainWindow::serialPlaceChanged);
}

void MainWindow::readStationSettings()
{
    FRecordPath = FComponents.settingsStore.read(ProgramSettings::RecordPath);
    FRecordPathLabel->setText(shownPath(FRecordPath));
    FSerialCounterPath = FComponents.settingsStore.read(ProgramSettings::SerialCounterPath);
    FSerialCounterLabel->setText(shownPath(FSerialCounterPath));
    FSerialAddressBox->setText(QString::fromStdString(FComponents.settingsStore.read(ProgramSettings::SerialAddress)));
    const QSignalBlocker quiet(FSerialFormatBox);
    FSerialFormatBox->setEditText(QString::fromStdString(FComponents.settingsStore.read(ProgramSettings::SerialFormat)));
    showNextSerialNumber();
}

void MainWindow::recordToClick()
{
    const QString chosen = chooseFile(this, "RecordDialog", "Record uploads to", QFileDialog::AcceptSave,
                                      QFileDialog::AnyFile);
    if (chosen.isEmpty())
        return;
    FRecordPath = chosen.toStdString();
    FRecordFile.reset();
    FRecordPathLabel->setText(shownPath(FRecordPath));
    FComponents.settingsStore.write(ProgramSettings::RecordPath, FRecordPath);
}

void MainWindow::noRecordClick()
{
    FRecordPath.clear();
    FRecordFile.reset();
    FRecordPathLabel->setText(NotSet);
    FComponents.settingsStore.write(ProgramSettings::RecordPath, FRecordPath);
}

void MainWindow::serialCounterClick()
{
    const QString chosen = chooseFile(this, "SerialCounterDialog", "Serial numbers from the counter",
                                      QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    if (chosen.isEmpty())
        return;
    FSerialCounterPath = chosen.toStdString();
    FSerialCounterLabel->setText(shownPath(FSerialCounterPath));
    FComponents.settingsStore.write(ProgramSettings::SerialCounterPath, FSerialCounterPath);
    showNextSerialNumber();
}

void MainWindow::noSerialCounterClick()
{
    FSerialCounterPath.clear();
    FSerialCounterLabel->setText(NotSet);
    FComponents.settingsStore.write(ProgramSettings::SerialCounterPath, FSerialCounterPath);
    showNextSerialNumber();
}

void MainWindow::serialPlaceChanged()
{
    FComponents.settingsStore.write(ProgramSettings::SerialAddress, FSerialAddressBox->text().trimmed().toStdString());
    FComponents.settingsStore.write(ProgramSettings::SerialFormat, FSerialFormatBox->currentText().trimmed().toStdString());
}

void MainWindow::showNextSerialNumber()
{
    if (FSerialCounterPath.empty()) {
        FUploadButton->setText("UPLOAD");
        FUploadButton->setToolTip({});
        return;
    }
    std::string error;
    const auto next = SerialCounter(FSerialCounterPath, nullptr, false).peek(error);
    FUploadButton->setText(next ? "UPLOAD  #" + QString::number(*next) : "UPLOAD  #?");
    FUploadButton->setToolTip(QString::fromStdString(next ? " the serial number the next board gets " : " " + error + " "));
}

bool MainWindow::equipUpload(RunSetup& setup, std::shared_ptr<RunObserver>& record)
{
    // Every upload reads the board's unique id: its result line shows it.
    setup.readUniqueId = true;
    if (FRecordPath.empty() && FSerialCounterPath.empty())
        return true;
    const auto refuse = [&](const std::string& why) {
        FResultLabel->hide();
        showMessage(QString::fromStdString(why), StationCaption, QMessageBox::Critical);
        return false;
    };
    std::string error;
    if (!FRecordPath.empty()) {
        const auto shared = RecordFile::sharedWith(
            FRecordPath, {{"the firmware file", setup.firmwarePath}, {"the serial number counter", FSerialCounterPath}});
        if (shared)
            return refuse("Record to: " + *shared);
    }
    if (!FRecordPath.empty() && !FRecordFile && !(FRecordFile = RecordFile::open(FRecordPath, error)))
        return refuse(error);
    RecordContext context;
    if (!FSerialCounterPath.empty()) {
        bool ok = false;
        const uint32_t address = FSerialAddressBox->text().trimmed().toUInt(&ok, 0);
        const auto format = SerialNumberFormat::parse(FSerialFormatBox->currentText().trimmed().toStdString());
        if (!ok || !format)
            return refuse("Serial number: an address such as 0x0807F000, and u32le or ascii:N");
        auto counter = std::make_shared<SerialCounter>(FSerialCounterPath, FRecordFile, false);
        // Another station holding the counter's lock is waited for here, before any board.
        if (!counter->check(*format, {}, error))
            return refuse(error);
        setup.serialNumber = SerialNumberPlan{address, *format, std::move(counter)};
        context.serialAddress = address;
        context.serialFormat = *format;
    }
    if (!FRecordFile)
        return true;
    // The record names the image: it is read here, once, and the run writes this very image.
    ImageLoad load = loadImage(setup.firmwareKind, setup.firmwarePath, setup.rawImageAddress);
    if (!load.ok)
        return true; // the run refuses the file itself, before the target is touched
    setup.image = std::make_shared<const FirmwareImage>(std::move(load.image));
    const auto image = RecordedImage::of(setup.firmwarePath, *setup.image, error);
    if (!image)
        return refuse(error);
    context.target = setup.link.kind == LinkSettings::Kind::Serial ? setup.link.port
                                                                   : setup.link.remoteIp + ":" + setup.link.remotePort;
    context.link = linkKindName(setup.link);
    context.image = *image;
    context.verify = setup.verify;
    context.programVersion = APP_VERSION;
    record = std::make_shared<RunRecord>(std::move(context), FRecordFile, [this](const std::string& why) {
        appendLog("[ RECORD NOT WRITTEN: " + why + " ]");
    });
    return true;
}

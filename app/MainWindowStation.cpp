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

} // namespace

void MainWindow::createStationPage()
{
    stationPage = new QWidget;
    stationPage->setObjectName("tabStation");
    mainPages->addTab(stationPage, StationCaption);
    auto* record = new QGroupBox(" Record of every upload (JSON Lines) ", stationPage);
    record->setGeometry(6, 6, 600, 82);
    recordToButton = new QPushButton("Record to...", record);
    recordToButton->setObjectName("btnRecordTo");
    recordToButton->setGeometry(10, 22, 116, 26);
    noRecordButton = new QPushButton("none", record);
    noRecordButton->setObjectName("btnNoRecord");
    noRecordButton->setGeometry(10, 50, 116, 24);
    recordPathLabel = new QLabel(NotSet, record);
    recordPathLabel->setObjectName("lbRecordFile");
    recordPathLabel->setGeometry(136, 22, 454, 26);

    auto* serial = new QGroupBox(" Serial numbers, written after the verify ", stationPage);
    serial->setGeometry(6, 96, 600, 112);
    serialCounterButton = new QPushButton("Counter...", serial);
    serialCounterButton->setObjectName("btnSerialCounter");
    serialCounterButton->setGeometry(10, 22, 116, 26);
    noSerialCounterButton = new QPushButton("none", serial);
    noSerialCounterButton->setObjectName("btnNoSerialCounter");
    noSerialCounterButton->setGeometry(10, 50, 116, 24);
    serialCounterLabel = new QLabel(NotSet, serial);
    serialCounterLabel->setObjectName("lbSerialCounter");
    serialCounterLabel->setGeometry(136, 22, 454, 26);
    auto* at = new QLabel("at", serial);
    at->setGeometry(136, 80, 20, 22);
    serialAddressBox = new QLineEdit(serial);
    serialAddressBox->setObjectName("edSerialAddress");
    serialAddressBox->setGeometry(160, 80, 100, 22);
    serialAddressBox->setToolTip(" erased flash the image does not use ");
    auto* as = new QLabel("as", serial);
    as->setGeometry(272, 80, 20, 22);
    serialFormatBox = new QComboBox(serial);
    serialFormatBox->setObjectName("cbSerialFormat");
    serialFormatBox->setGeometry(296, 80, 100, 22);
    serialFormatBox->setEditable(true);
    serialFormatBox->addItems({"u32le", "ascii:8"});
    serialFormatBox->setToolTip(" u32le, or ascii:N for N decimal digits ");

    connect(recordToButton, &QPushButton::clicked, this, &MainWindow::recordToClick);
    connect(noRecordButton, &QPushButton::clicked, this, &MainWindow::noRecordClick);
    connect(serialCounterButton, &QPushButton::clicked, this, &MainWindow::serialCounterClick);
    connect(noSerialCounterButton, &QPushButton::clicked, this, &MainWindow::noSerialCounterClick);
    connect(serialAddressBox, &QLineEdit::editingFinished, this, &MainWindow::serialPlaceChanged);
    connect(serialFormatBox, &QComboBox::currentTextChanged, this, &MainWindow::serialPlaceChanged);
}

void MainWindow::readStationSettings()
{
    recordPath = components.settingsStore.Read(ProgramSettings::RecordPath);
    recordPathLabel->setText(shownPath(recordPath));
    serialCounterPath = components.settingsStore.Read(ProgramSettings::SerialCounterPath);
    serialCounterLabel->setText(shownPath(serialCounterPath));
    serialAddressBox->setText(QString::fromStdString(components.settingsStore.Read(ProgramSettings::SerialAddress)));
    const QSignalBlocker quiet(serialFormatBox);
    serialFormatBox->setEditText(QString::fromStdString(components.settingsStore.Read(ProgramSettings::SerialFormat)));
    showNextSerialNumber();
}

void MainWindow::recordToClick()
{
    const QString chosen = chooseFile(this, "RecordDialog", "Record uploads to", QFileDialog::AcceptSave,
                                      QFileDialog::AnyFile);
    if (chosen.isEmpty())
        return;
    recordPath = chosen.toStdString();
    recordFile.reset();
    recordPathLabel->setText(shownPath(recordPath));
    components.settingsStore.Write(ProgramSettings::RecordPath, recordPath);
}

void MainWindow::noRecordClick()
{
    recordPath.clear();
    recordFile.reset();
    recordPathLabel->setText(NotSet);
    components.settingsStore.Write(ProgramSettings::RecordPath, recordPath);
}

void MainWindow::serialCounterClick()
{
    const QString chosen = chooseFile(this, "SerialCounterDialog", "Serial numbers from the counter",
                                      QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    if (chosen.isEmpty())
        return;
    serialCounterPath = chosen.toStdString();
    serialCounterLabel->setText(shownPath(serialCounterPath));
    components.settingsStore.Write(ProgramSettings::SerialCounterPath, serialCounterPath);
    showNextSerialNumber();
}

void MainWindow::noSerialCounterClick()
{
    serialCounterPath.clear();
    serialCounterLabel->setText(NotSet);
    components.settingsStore.Write(ProgramSettings::SerialCounterPath, serialCounterPath);
    showNextSerialNumber();
}

void MainWindow::serialPlaceChanged()
{
    components.settingsStore.Write(ProgramSettings::SerialAddress, serialAddressBox->text().trimmed().toStdString());
    components.settingsStore.Write(ProgramSettings::SerialFormat, serialFormatBox->currentText().trimmed().toStdString());
}

void MainWindow::showNextSerialNumber()
{
    if (serialCounterPath.empty()) {
        uploadButton->setText("UPLOAD");
        uploadButton->setToolTip({});
        return;
    }
    std::string error;
    const auto next = SerialCounter(serialCounterPath, nullptr, false).peek(error);
    uploadButton->setText(next ? "UPLOAD  #" + QString::number(*next) : "UPLOAD  #?");
    uploadButton->setToolTip(QString::fromStdString(next ? " the serial number the next board gets " : " " + error + " "));
}

bool MainWindow::equipUpload(RunSetup& setup, std::shared_ptr<RunObserver>& record)
{
    // Every upload reads the board's unique id: its result line shows it.
    setup.readUniqueId = true;
    if (recordPath.empty() && serialCounterPath.empty())
        return true;
    const auto refuse = [&](const std::string& why) {
        resultLabel->hide();
        showMessage(QString::fromStdString(why), StationCaption, QMessageBox::Critical);
        return false;
    };
    std::string error;
    if (!recordPath.empty() && !recordFile && !(recordFile = RecordFile::open(recordPath, error)))
        return refuse(error);
    RecordContext context;
    if (!serialCounterPath.empty()) {
        bool ok = false;
        const uint32_t address = serialAddressBox->text().trimmed().toUInt(&ok, 0);
        const auto format = SerialNumberFormat::parse(serialFormatBox->currentText().trimmed().toStdString());
        if (!ok || !format)
            return refuse("Serial number: an address such as 0x0807F000, and u32le or ascii:N");
        auto counter = std::make_shared<SerialCounter>(serialCounterPath, recordFile, false);
        const auto next = counter->peek(error);
        if (!next)
            return refuse(error);
        if (!format->bytesOf(*next))
            return refuse("the counter's next serial number, " + std::to_string(*next) + ", does not fit " +
                          format->name());
        setup.serialNumber = SerialNumberPlan{address, *format, std::move(counter)};
        context.serialAddress = address;
        context.serialFormat = *format;
    }
    if (!recordFile)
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
    record = std::make_shared<RunRecord>(std::move(context), recordFile, [this](const std::string& why) {
        appendLog("[ RECORD NOT WRITTEN: " + why + " ]");
    });
    return true;
}

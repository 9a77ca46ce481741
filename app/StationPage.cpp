// The Station page: its widgets at their places, the choices it stores, and what it
// gives an upload.
#include "StationPage.h"

#include "ProgramSettings.h"
#include "RunRecord.h"
#include "SerialCounter.h"
#include "SettingsStore.h"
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

// This text stands for an empty path, both in fresh labels and after a choice is cleared.
const char* const NotSet = "(none)";

// The file dialog is modal and non-native and opens in the home directory. It returns the first
// selected path, or an empty string when cancelled or when nothing is selected; callers treat
// empty as "no change".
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

// The stored path as its label shows it: an empty path reads as NotSet.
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
    // All three widgets go at fixed spots inside the given group, so that group needs room from 22
    // to 74 pixels down and up to 590 pixels across.
    return {place(new QPushButton(chooseText, group), chooseName, {10, 22, 116, 26}),
            place(new QPushButton("none", group), noneName, {10, 50, 116, 24}),
            place(new QLabel(NotSet, group), pathName, {136, 22, 454, 26})};
}

} // namespace

// The labels show NotSet until readSettings fills the widgets from the store.
StationPage::StationPage(SettingsStore& settings, QWidget* parent) : QWidget(parent), FSettings(settings)
{
    setObjectName("tabStation");
    auto* record = new QGroupBox(" Record of every upload (JSON Lines) ", this);
    record->setGeometry(6, 6, 600, 82);
    const FileChoice recordFile = placeFileChoice(record, "Record to...", "btnRecordTo", "btnNoRecord", "lbRecordFile");
    FRecordToButton = recordFile.choose;
    FNoRecordButton = recordFile.none;
    FRecordPathLabel = recordFile.path;

    auto* serial = new QGroupBox(" Serial numbers, written after the verify ", this);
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
    // The box is editable, so any format can be typed besides the two listed; equip parses it and
    // refuses the upload when it does not parse.
    FSerialFormatBox->setEditable(true);
    FSerialFormatBox->addItems({"u32le", "ascii:8"});
    FSerialFormatBox->setToolTip(" u32le, or ascii:N for N decimal digits ");

    connect(FRecordToButton, &QPushButton::clicked, this, &StationPage::recordToClick);
    connect(FNoRecordButton, &QPushButton::clicked, this, &StationPage::noRecordClick);
    connect(FSerialCounterButton, &QPushButton::clicked, this, &StationPage::serialCounterClick);
    connect(FNoSerialCounterButton, &QPushButton::clicked, this, &StationPage::noSerialCounterClick);
    connect(FSerialAddressBox, &QLineEdit::editingFinished, this, &StationPage::serialPlaceChanged);
    // The address is saved when editing finishes and the format on every text change; either
    // handler writes both values.
    connect(FSerialFormatBox, &QComboBox::currentTextChanged, this, &StationPage::serialPlaceChanged);
}

void StationPage::readSettings()
{
    FRecordPath = FSettings.read(ProgramSettings::RecordPath);
    FRecordPathLabel->setText(shownPath(FRecordPath));
    FSerialCounterPath = FSettings.read(ProgramSettings::SerialCounterPath);
    FSerialCounterLabel->setText(shownPath(FSerialCounterPath));
    FSerialAddressBox->setText(QString::fromStdString(FSettings.read(ProgramSettings::SerialAddress)));
    // Blocking currentTextChanged keeps the stored format from running serialPlaceChanged and
    // writing both values straight back to the store.
    const QSignalBlocker quiet(FSerialFormatBox);
    FSerialFormatBox->setEditText(QString::fromStdString(FSettings.read(ProgramSettings::SerialFormat)));
    // Refreshes the UPLOAD caption for the counter just read.
    showNextSerialNumber();
}

void StationPage::recordToClick()
{
    const QString chosen = chooseFile(this, "RecordDialog", "Record uploads to", QFileDialog::AcceptSave,
                                      QFileDialog::AnyFile);
    if (chosen.isEmpty())
        return;
    FRecordPath = chosen.toStdString();
    // Dropping the open file makes the next equip open the new path instead of appending to the
    // old one.
    FRecordFile.reset();
    FRecordPathLabel->setText(shownPath(FRecordPath));
    FSettings.write(ProgramSettings::RecordPath, FRecordPath);
}

void StationPage::noRecordClick()
{
    FRecordPath.clear();
    FRecordFile.reset();
    FRecordPathLabel->setText(NotSet);
    FSettings.write(ProgramSettings::RecordPath, FRecordPath);
}

void StationPage::serialCounterClick()
{
    const QString chosen = chooseFile(this, "SerialCounterDialog", "Serial numbers from the counter",
                                      QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    if (chosen.isEmpty())
        return;
    // Only the path is kept; showNextSerialNumber and each equip make their own counter from it.
    FSerialCounterPath = chosen.toStdString();
    FSerialCounterLabel->setText(shownPath(FSerialCounterPath));
    FSettings.write(ProgramSettings::SerialCounterPath, FSerialCounterPath);
    showNextSerialNumber();
}

void StationPage::noSerialCounterClick()
{
    FSerialCounterPath.clear();
    FSerialCounterLabel->setText(NotSet);
    FSettings.write(ProgramSettings::SerialCounterPath, FSerialCounterPath);
    showNextSerialNumber();
}

void StationPage::serialPlaceChanged()
{
    // Both values are trimmed before they are stored, just as equip trims them before parsing.
    FSettings.write(ProgramSettings::SerialAddress, FSerialAddressBox->text().trimmed().toStdString());
    FSettings.write(ProgramSettings::SerialFormat, FSerialFormatBox->currentText().trimmed().toStdString());
}

void StationPage::showNextSerialNumber()
{
    // With no counter, the caption is plain UPLOAD and the tip is empty.
    if (FSerialCounterPath.empty()) {
        emit uploadCaptionChanged("UPLOAD", {});
        return;
    }
    std::string error;
    // A short-lived counter on the same path, with no record file, is asked for the next number;
    // when it gives none, error holds the reason.
    const auto next = SerialCounter(FSerialCounterPath, nullptr, false).peek(error);
    // For a next number of 42 the caption reads "UPLOAD  #42". With no number it reads "UPLOAD
    // #?" and the error, padded with spaces, becomes the tip.
    emit uploadCaptionChanged(next ? "UPLOAD  #" + QString::number(*next) : "UPLOAD  #?",
                              QString::fromStdString(next ? " the serial number the next board gets " : " " + error + " "));
}

// The steps run in order: refuse clashing paths, open the record file, check the counter, then
// load the image and build the RunRecord. A returned string stops the upload, and setup may
// already be partly filled by then.
std::optional<std::string> StationPage::equip(RunSetup& setup, std::shared_ptr<RunObserver>& record)
{
    // Every upload reads the board's unique id: its result line shows it.
    setup.readUniqueId = true;
    // With neither a record nor a counter, record is left as the caller passed it.
    if (FRecordPath.empty() && FSerialCounterPath.empty())
        return std::nullopt;
    std::string error;
    if (!FRecordPath.empty()) {
        const auto shared = RecordFile::sharedWith(
            FRecordPath, {{"the firmware file", setup.firmwarePath}, {"the serial number counter", FSerialCounterPath}});
        if (shared)
            return "Record to: " + *shared;
    }
    // The file is opened on the first recorded upload and kept for later ones. A failed open
    // leaves FRecordFile null and returns open's error, so the next upload tries again.
    if (!FRecordPath.empty() && !FRecordFile && !(FRecordFile = RecordFile::open(FRecordPath, error)))
        return error;
    RecordContext context;
    if (!FSerialCounterPath.empty()) {
        bool ok = false;
        // With base 0 the address may be hex with 0x, octal with a leading 0, or decimal. Empty
        // text, bad text or a value past 32 bits leaves ok false.
        const uint32_t address = FSerialAddressBox->text().trimmed().toUInt(&ok, 0);
        const auto format = SerialNumberFormat::parse(FSerialFormatBox->currentText().trimmed().toStdString());
        if (!ok || !format)
            return std::string("Serial number: an address such as 0x0807F000, and u32le or ascii:N");
        // The counter is given the record file, which is null when no record is kept.
        auto counter = std::make_shared<SerialCounter>(FSerialCounterPath, FRecordFile, false);
        // Another station holding the counter's lock is waited for here, before any board.
        if (!counter->check(*format, {}, error))
            return error;
        // The counter is moved into the setup; the page keeps no handle to it.
        setup.serialNumber = SerialNumberPlan{address, *format, std::move(counter)};
        context.serialAddress = address;
        context.serialFormat = *format;
    }
    // With a counter but no record, setup.image and record are left unset.
    if (!FRecordFile)
        return std::nullopt;
    // The record names the image: it is read here, once, and the run writes this very image.
    ImageLoad load = loadImage(setup.firmwareKind, setup.firmwarePath, setup.rawImageAddress);
    if (!load.ok)
        return std::nullopt; // the run refuses the file itself, before the target is touched
    setup.image = std::make_shared<const FirmwareImage>(std::move(load.image));
    // A failure here returns error while setup.image is already set.
    const auto image = RecordedImage::of(setup.firmwarePath, *setup.image, error);
    if (!image)
        return error;
    // For a network link, a remoteIp of "H" and a remotePort of "P" give the target "H:P".
    context.target = setup.link.kind == LinkSettings::Kind::Serial ? setup.link.port
                                                                   : setup.link.remoteIp + ":" + setup.link.remotePort;
    context.link = linkKindName(setup.link);
    context.image = *image;
    context.verify = setup.verify;
    context.programVersion = APP_VERSION;
    // The callback keeps a raw this, so it is valid only while the page exists. Each failed append
    // emits the reason wrapped as "[ RECORD NOT WRITTEN: why ]".
    record = std::make_shared<RunRecord>(std::move(context), FRecordFile, [this](const std::string& why) {
        emit recordNotWritten(QString::fromStdString("[ RECORD NOT WRITTEN: " + why + " ]"));
    });
    return std::nullopt;
}

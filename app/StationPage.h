#pragma once
// The Station page: the file every upload is recorded to, and the counter the serial
// number each board gets comes from (where it goes, how it is written). A page of the
// main window with its own state; the window asks it to equip each upload.
#include "RecordFile.h"
#include "RunObserver.h"
#include "RunSetup.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsStore;

class StationPage : public QWidget {
    Q_OBJECT
public:
    // settings keeps the page's choices; it outlives the page.
    explicit StationPage(SettingsStore& settings, QWidget* parent = nullptr);

    // Shows the stored choices.
    void readSettings();
    // Gives an upload its record and serial number as the page says; the reason it cannot
    // start (the record file cannot be written, the counter gives no number that fits),
    // nothing when it may.
    std::optional<std::string> equip(RunSetup& setup, std::shared_ptr<RunObserver>& record);
    // Says again which number the next board gets (the UPLOAD button shows it).
    void showNextSerialNumber();

signals:
    // The UPLOAD button's caption and tip: the next serial number where a counter is set.
    void uploadCaptionChanged(const QString& caption, const QString& toolTip);
    // A board's record could not be appended (a line for the log).
    void recordNotWritten(const QString& line);

private:
    void recordToClick();
    void noRecordClick();
    void serialCounterClick();
    void noSerialCounterClick();
    void serialPlaceChanged();

    SettingsStore& FSettings;
    QPushButton* FRecordToButton;
    QPushButton* FNoRecordButton;
    QLabel* FRecordPathLabel;
    QPushButton* FSerialCounterButton;
    QPushButton* FNoSerialCounterButton;
    QLabel* FSerialCounterLabel;
    QLineEdit* FSerialAddressBox;
    QComboBox* FSerialFormatBox;
    std::string FRecordPath;        // empty: uploads are not recorded
    std::string FSerialCounterPath; // empty: uploads write no serial number
    std::shared_ptr<RecordFile> FRecordFile; // of FRecordPath, once an upload has opened it
};

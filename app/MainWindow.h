#pragma once
#include "CommandRun.h"
#include "LinkSettings.h"
#include "RunSetup.h"
#include "MainWindowComponents.h"
#include "MainWindowServices.h"
#include "StationPage.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class BalloonHint;
class BusyIndicator;
class DropDownComboBox;
class InfoPage;
class TerminalPage;
class MarkupLabel;
class ModuleListWindow;
class Picture;
class ReflectionLabel;
class StatusBarPanels;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

// The main window: link choice, firmware, command buttons, the Terminal log and the
// status bar. It owns the components the program runs on for its whole life. Its controls
// are its own: code outside finds them by their objectName.
class MainWindow : public QWidget, private CloseGuardWindow, private PortObserver, private BridgeObserver {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowServices services);
    ~MainWindow() override;

    // Background of a box whose value was refused, and the normal one.
    static const QColor ErrorBackground;
    static const QColor NormalBackground;

    // Window state.
    std::shared_ptr<CommandRun> commandRun; // set while a command run is in progress
    bool serialLinkChosen = false;         // the RS232 page is the link, not the WIFI page
    std::string firmwarePath;
    ImageKind firmwareKind = ImageKind::Bin;

    // The bridge controller: module search and the link to one module.
    BridgeController& bridge() { return FComponents.moduleBridge; }
    // The module list window, owned by the program; null until it is made.
    void setModuleList(ModuleListWindow* list) { FModuleList = list; }
    // Puts a module's "IP:port" into the Remote IP and Remote Port boxes; returns the IP shown.
    std::string showRemoteModule(const std::string& ipPort);

    void updateControlStates();
    // Starts one command run, or refuses it while another is in progress.
    void startCommandRun(RunOperation code);
    // How long the balloon for an arrived port stays up; a test may lengthen it.
    void setPortBalloonMs(int ms) { FPortBalloonMs = ms; }
    void showBusy();
    void hideBusy();
    void refreshPortList();
    // The port box's list is about to open: it is read anew.
    void portBoxDropDown();
    // Appends one line to the Terminal log.
    void appendLog(const std::string& line);
    // Nothing the window started runs any more: the program may end.
    bool workersEnded() const;

signals:
    // The window has closed; the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // CloseGuardWindow: how the bridge controller holds the window while it refuses a close.
    void setWindowEnabled(bool enabled) override;
    void setAlphaBlend(bool on, int value) override;
    void showWaitMessage(const std::string& text) override;

    // The window's life (MainWindow.cpp): start-up from the stored settings, show and close.
    void startUp();
    void readSettings();
    void fillLocalIps();
    void shown();
    // Stops a running command and keeps the link settings: the window is closing.
    void stopRunAndSaveSettings();

    // The controls (MainWindowControls.cpp).
    void createHeader();
    void createBootloaderPage();
    void createLinkPages();
    void createTerminalPage();
    void createInfoPage();
    void createStatusAndErasePanel();

    // What the controls do (MainWindowRules.cpp): handlers of the user's actions and the
    // components' events.
    void connectHandlers();
    void linkPageChanged();
    void mainPageChanged();
    void useBootLinesClick();
    void portBoxChanged();
    void firmwareNameChanged();
    void portChanged(const std::string& comPort, Change change) override;
    // The log's list of ports after an arrival; udev may list the new port a moment after it announced it.
    void logPortsAfterArrival(const std::string& comPort);
    void webLinkClick();
    void webLinkEnter();
    void webLinkLeave();

    // The firmware file (MainWindowFile.cpp).
    void chooseFileButtonClick();
    void showFirmwareFolder();

    // Starting runs (MainWindowRun.cpp): the command buttons.
    void softStartButtonClick();
    void uploadButtonClick();
    void hardResetButtonClick();
    void boot0HighButtonClick();
    void boot0LowButtonClick();
    void getButtonClick();
    void getVersionButtonClick();
    void getIdButtonClick();
    void eraseButtonClick();
    void goButtonClick();
    void prepareLineCommand();
    // The link of the next run as the controls say; nothing (with a message) when they say nonsense.
    std::optional<LinkSettings> runLinkSettings();
    void sendModuleText(const std::string& text);

    // The Terminal page's protection menu (MainWindowProtection.cpp).
    void readProtectClick();
    void readUnprotectClick(); // asks first: it erases the whole flash
    void writeProtectClick();  // asks for the sectors
    void writeUnprotectClick();
    void optionBytesClick();

    // The Station page (StationPage): where uploads are recorded, and the serial numbers
    // they write; its UPLOAD caption and record failures reach the window.
    void createStationPage();
    // Gives an upload its record and serial number as the Station page says; false (with
    // a message) when the upload may not start.
    bool equipUpload(RunSetup& setup, std::shared_ptr<RunObserver>& record);

    // How a run's steps show in the window (MainWindowRunView.cpp): the pictures, the status
    // bar, the gauge, the erase panel; the log lines come from RunLogLines::Writer.
    class RunView;
    std::shared_ptr<RunObserver> makeRunView();
    // The thumb and result label at a run's end, for the commands that have them.
    void showResultMarks(RunOperation lastCommand, bool failed);
    void showRunEnd();
    void showResult(const QString& markup);
    void eraseClockTick();

    // The module search and the module's link (MainWindowWifi.cpp).
    void searchButtonClick();
    void linkButtonClick();
    // The link is set up once the button's "czekaj" has been seen for a moment.
    void startModuleLink();
    void modulesFound(const std::vector<ModuleListItem>& modules) override;
    void searchEnded(const SearchEnd& end) override;
    void bridgeStatus(const BridgeStatus& status) override;
    void linkConnecting() override;
    void linkChanged(bool up) override;
    void workerNote(const std::string& line) override;

    // The update check's result and the update wizard (MainWindowUpdate.cpp).
    void updateCheckFinished();
    void showUpdateResult();
    void statusPanelClick(int panelIndex);
    // Starts the installed update and ends this program as a close would.
    void restartAfterUpdate();

    // What the window owns for its whole life, and the module list window, owned by the program.
    MainWindowComponents FComponents;
    ModuleListWindow* FModuleList = nullptr;

    // Header.
    QFrame* FHeaderPanel;
    Picture* FLogoPicture;
    ReflectionLabel* FTitleLabel;
    Picture* FChipPicture;
    Picture* FBridgePicture;
    QLabel* FVersionLabel;
    Picture* FConnectingPicture;
    Picture* FConnectedPicture;
    Picture* FModuleBadge;
    Picture* FEspBadge;
    QLabel* FWebLink;
    QFrame* FHeaderRule;

    // The pages, the status bar and the erase panel that shows over the pages.
    QTabWidget* FMainPages;
    StatusBarPanels* FStatusBar;
    QFrame* FErasePanel;
    // Where the erase panel shows: over the firmware box on the Bootloader page, over the
    // log on the Terminal page. The Terminal place is one pixel lower when an erase starts
    // than after a page change, as the window has always drawn it.
    static constexpr QPoint EraseOnBootloaderPage{341, 165};
    static constexpr QPoint EraseOnTerminalPage{431, 191};
    static constexpr QPoint EraseStartOnTerminalPage{431, 192};
    BusyIndicator* FEraseBusy;
    QLabel* FEraseLabel;
    QLabel* FEraseTimeLabel;
    QTimer* FEraseClock;
    std::chrono::steady_clock::time_point FEraseStart;

    // Bootloader page.
    QWidget* FBootloaderPage;
    QLabel* FFirmwareFolderLabel;
    Picture* FPageBackground;
    Picture* FSerialBackground;
    QTabWidget* FLinkPages;
    QFrame* FFirmwareGroup;
    QLabel* FFirmwareTitle;
    QLineEdit* FFirmwareNameBox;
    QLineEdit* FStartAddressBox; // where a raw image goes; shown for raw images only
    QPushButton* FChooseFileButton;
    QPushButton* FSoftStartButton;
    QPushButton* FUploadButton;
    QPushButton* FHardResetButton;
    QPushButton* FBoot0HighButton;
    QPushButton* FBoot0LowButton;
    QCheckBox* FAutoStartBox;
    QCheckBox* FVerifyBox; // verify an upload by the fastest honest way: the chip's CRC, else reading back
    QCheckBox* FChangedOnlyBox; // an upload leaves the sectors whose CRC says they hold the image
    QCheckBox* FUseBootLinesBox;
    QLabel* FChipIdLabel;
    QProgressBar* FUploadGauge;
    QLabel* FUploadTimeLabel;
    Picture* FSuccessThumb;
    Picture* FFailureThumb;
    MarkupLabel* FResultLabel;

    // RS232 link page.
    QWidget* FSerialPage;
    Picture* FPortIdlePicture;
    Picture* FPortConnectingPicture;
    Picture* FPortOffPicture;
    DropDownComboBox* FPortBox;
    BalloonHint* FPortBalloon = nullptr; // points at the port box when a port arrives
    QComboBox* FBaudBox;
    QComboBox* FDataBitsBox;
    QComboBox* FParityBox;
    QComboBox* FStopBitsBox;
    QComboBox* FBootLinesBox; // which modem lines drive BOOT0 and reset

    // WIFI link page.
    QWidget* FWifiPage;
    QGroupBox* FModuleGroup;
    QPushButton* FSearchButton;
    BusyIndicator* FSearchBusy;
    Picture* FWifiIdlePicture;
    Picture* FEspPicture;
    Picture* FModulePicture;
    QComboBox* FLocalIpBox;
    QLabel* FRemoteIpLabel;
    QLineEdit* FRemoteIpBox;
    QLabel* FRemotePortLabel;
    QLineEdit* FRemotePortBox;
    QPushButton* FLinkButton;

    // The pages of their own.
    TerminalPage* FTerminalPage;
    InfoPage* FInfoPage;
    StationPage* FStationPage;
    std::string FLastUniqueId; // of the board the last upload identified, for its result line

    // The next run's settings of the window's own.
    uint32_t FRawImageAddress = FlashStart; // from FStartAddressBox, checked when an upload starts
    std::vector<uint16_t> FProtectSectors;  // for the next WRITE PROTECT

    // Window state.
    int FPortBalloonMs = 1500;
    bool FModuleLinkStarting = false; // START was pressed and the link is about to be set up
    bool FFirstShow = true;
    bool FUpdateResultHandled = false;
    bool FUpdateResultShown = false;
};

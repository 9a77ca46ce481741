#pragma once
#include "FormServices.h"
#include "LinkSettings.h"
#include "MyThreadU.h"
#include "QsBootLoad.h"
#include "QsComPort.h"
#include "QsFormSR.h"
#include "QsUDPS.h"
#include "QtFormWindow.h"
#include "qs_usb_detector.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class BalloonHint;
class BusyIndicator;
class DropDownComboBox;
class MarkupLabel;
class Picture;
class ReflectionLabel;
class StatusBarPanels;
class UpdateCheck;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QTabWidget;
class QTimer;
class TfrmWiFiList;

// The main window: link choice, firmware, command buttons, the Terminal log and the
// status bar. It owns the components the program runs on for its whole life.
class TForm1 : public QWidget, private TOwnerForm {
    Q_OBJECT
public:
    explicit TForm1(FormServices services);
    ~TForm1() override;

    // Background of a box whose value was refused, and the normal one.
    static const QColor ErrorBackground;
    static const QColor NormalBackground;

    // Window state.
    std::shared_ptr<TMyThread> CommandThread; // set while a command run is in progress
    bool IsUartLink = false;
    int FPortBalloonMs = 1500;
    std::string FirmwarePath;
    ImageKind FirmwareKind = ImageKind::Bin;
    uint32_t RawImageAddress = FlashStart; // from edStartAddress, checked when an upload starts
    std::vector<uint16_t> ProtectSectors;  // for the next WRITE PROTECT

    void UpdateControlStates();
    // Starts one command run, or refuses it while another is in progress.
    void StartCommandRun(TBootCmd code);
    // How long the balloon for an arrived port stays up; a test may lengthen it.
    void SetPortBalloonMs(int ms) { FPortBalloonMs = ms; }
    void ShowBusy();
    void HideBusy();
    void RefreshComPortList();
    // Appends one line to the Terminal log.
    void Log(const std::string& line);
    // Nothing the window started runs any more: the program may end.
    bool WorkersEnded() const;

    // Handlers of the user's actions and the components' events.
    void PageControlChange();
    void PageControl0Change();
    void cbUseBot0_RST_LineClick();
    void cbComPortDropDown();
    void cbComPortChange();
    void edWsadNameChange();
    void btnOpenHexClick();
    void QsUsbDetector1ComDetect(TQsUsbDetector* Sender, const std::string& ComPort, int inout);
    void StatusBar1PanelClick(int PanelIndex);

    // Command buttons, the file chooser and the erase clock.
    void btnRestartClick();
    void btnUploadClick();
    void btnHardRESETClick();
    void btnBOOT0_HIClick();
    void btnBOOT0_LOClick();
    void btnGet00Click();
    void btnGet01Click();
    void btnGet02Click();
    void btnEraseClick();
    void btnGoJumpClick();
    // The Terminal page's protection menu.
    void ReadProtectClick();
    void ReadUnprotectClick(); // asks first: it erases the whole flash
    void WriteProtectClick();  // asks for the sectors
    void WriteUnprotectClick();
    void OptionBytesClick();
    void AdvGlowButton1Click();
    void Timer5Timer();

    // The module search and the module's link.
    void AdvGlowButton3Click();
    void btnWiFiStartClick();
    void QsBootload1GetWiFiList(TQsBootload* Sender, const std::vector<TWIFIitem>& WiFiList, int32_t cnt);
    void QsBootload1ActionEnd(TQsBootload* Sender, TQBaction action, int32_t status);
    void QsBootload1Status(TQsBootload* Sender, const std::string& Description, int32_t Error);
    void QsBootload1WiFiConnect(TQsBootload* Sender, bool Success);

    // The module list window, owned by the program; null until it is made.
    TfrmWiFiList* frmWiFiList = nullptr;

    // Components.
    QtFormWindow Form;
    TQsFormSR QsFormSR1;
    TQsComPort QsComPort1;
    TQsUsbDetector QsUsbDetector1;
    TQsUDPS QsUDPS1;
    TQsBootload QsBootload1;
    UpdateCheck* WebUpdate1 = nullptr;
    BalloonHint* BalloonHint1 = nullptr;

    // Header.
    QFrame* Panel1;
    Picture* Image1;
    ReflectionLabel* AdvReflectionLabel2;
    Picture* Image3;
    Picture* Image4;
    QLabel* lbVer;
    Picture* imgConnecting;
    Picture* imgConnected;
    Picture* imgDvoWIFI;
    Picture* imgDVOespWIFI;
    QLabel* lbWeb;
    QFrame* Panel2;
    QTabWidget* PageControl0;
    StatusBarPanels* StatusBar1;
    QFrame* pnlEraseFlash;
    // Where the erase panel shows: over the firmware box on the Bootloader page, over the
    // log on the Terminal page. The Terminal place is one pixel lower when an erase starts
    // than after a page change, as the window has always drawn it.
    static constexpr QPoint EraseOnBootloaderPage{341, 165};
    static constexpr QPoint EraseOnTerminalPage{431, 191};
    static constexpr QPoint EraseStartOnTerminalPage{431, 192};
    BusyIndicator* pBarErase;
    QLabel* lbEraseFlash;
    QLabel* lbEraseFlashTime;
    QTimer* Timer5;

    // Bootloader page.
    QWidget* AdvTabSheet0;
    QLabel* lbPathName;
    Picture* Image5;
    Picture* imgUartBackground;
    QTabWidget* PageControl;
    QFrame* AdvGroupBox1;
    QLabel* Panel3;
    QLineEdit* edWsadName;
    QLineEdit* edStartAddress; // where a raw image goes; shown for raw images only
    QPushButton* AdvGlowButton1;
    QPushButton* btnRestart;
    QPushButton* btnUpload;
    QPushButton* btnHardRESET;
    QPushButton* btnBOOT0_HI;
    QPushButton* btnBOOT0_LO;
    QCheckBox* cbxAutoStart;
    QCheckBox* cbxVerify; // read every written block back after an upload
    QCheckBox* cbUseBot0_RST_Line;
    QLabel* lbChipID;
    QProgressBar* pbar;
    QLabel* lbUploadTime;
    Picture* imgThumGREEN;
    Picture* imgThumRED;
    MarkupLabel* lbMissionSuccesFul;

    // RS232 link page.
    QWidget* tabRS232;
    Picture* Image2;
    Picture* imgComPortConnecting;
    Picture* imgComPortOFF;
    DropDownComboBox* cbComPort;
    QComboBox* ComboBox1;
    QComboBox* ComboBox3;
    QComboBox* ComboBox5;
    QComboBox* ComboBox4;
    QComboBox* bootLinesBox; // which modem lines drive BOOT0 and reset

    // WIFI link page.
    QWidget* tabWIFI;
    QGroupBox* GroupBox1;
    QPushButton* AdvGlowButton3;
    BusyIndicator* pbar1;
    Picture* imgWiFiGray;
    Picture* imgESP8266;
    Picture* imgDravoWIFI;
    QComboBox* ComboBox6;
    QLabel* Label5;
    QLineEdit* edIP;
    QLabel* Label3;
    QLineEdit* edPort;
    QPushButton* btnWiFiStart;

    // Terminal page.
    QWidget* AdvTabSheet4;
    QPushButton* btnGet00;
    QPushButton* btnGet01;
    QPushButton* btnGet02;
    QPushButton* btnErase;
    QPushButton* btnGoJump;
    QPushButton* btnProtection; // its menu: the protection commands and the option bytes
    QPushButton* btnOpenHex;
    QPlainTextEdit* Memo1;

    // Info page.
    QWidget* AdvTabSheet5;

signals:
    // The window has closed; the program ends.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // TOwnerForm: how the bridge controller holds the window while it refuses a close.
    void SetEnabled(bool enabled) override;
    void SetAlphaBlend(bool on, int value) override;
    void ShowWaitMessage(const std::string& text) override;

    void CreateHeader();
    void CreateBootloaderPage();
    void CreateLinkPages();
    void CreateTerminalPage();
    void CreateInfoPage();
    void CreateStatusAndErasePanel();
    void ConnectHandlers();
    // The link of the next run as the controls say; nothing (with a message) when they say nonsense.
    std::optional<LinkSettings> RunLinkSettings();
    void ConnectRunHandlers(TMyThread& run);
    void PrepareLineCommand();
    // The thumb and result label at a run's end, for the commands that have them.
    void ResultMarks(TBootCmd lastCMD, bool failed);
    void RunEndMarks();
    void ShowMission(const QString& markup);
    void SendModuleText(const std::string& text);

    void FormCreate();
    void FormShow();
    void FormClose();
    // Starts the installed update and ends this program as a close would.
    void RestartAfterUpdate();
    void ReadSettings();
    void FillLocalIPs();
    void ShowFirmwarePath();
    void UpdateResult();
    void ShowUpdateResult();
    void lbWebClick();
    void lbWebMouseEnter();
    void lbWebMouseLeave();

    MainThread& FMain;
    QString FDownloadFolder;
    std::chrono::steady_clock::time_point FEraseStart;
    std::function<void(bool& CanClose)> OnCloseQuery;
    QSocketNotifier* FMonitorWatch = nullptr;
    QString FUpdateUrl;
    bool FFirstShow = true;
    bool FUpdateMessageHandled = false;
    bool FUpdateResultShown = false;
};

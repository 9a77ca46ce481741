// Which command buttons the window enables and shows, and what the user's page choices change.
#include "ControlColour.h"
#include "FormFixture.h"

#include <QApplication>

namespace {

// Adds the list of command buttons whose enabled state follows the chosen link page; the hiding
// rules are checked on subsets of it.
class ControlRules : public FormFixture {
protected:
    // These ten buttons are enabled and disabled together; one pass over this list checks the
    // whole group.
    std::vector<QPushButton*> commands() const
    {
        return {button("btnUpload"),   button("btnGet00"),   button("btnGet01"),   button("btnGet02"),
                button("btnErase"),    button("btnGoJump"),  button("btnRestart"), button("btnHardRESET"),
                button("btnBOOT0_HI"), button("btnBOOT0_LO")};
    }
};

// Each of the four cases stores the page index and the hardware-lines flag before the window is
// built, so the window reads them at start-up. Page 0 is the serial page and page 1 the Wi-Fi
// page.
TEST_F(ControlRules, CommandsNeedTheModuleLinkOnlyOnTheWifiPage)
{
    struct Case {
        int page;
        bool lines;
    };
    for (const Case c : {Case{0, true}, Case{0, false}, Case{1, true}, Case{1, false}}) {
        storeInteger("uart_wifi", c.page);
        storeBoolean("use_hardware_boot0_rst_lines", c.lines);
        // A fresh window is built for each case and destroyed at the end of the pass, so the next
        // case's stored settings are read anew.
        createForm();
        // On page 1 the commands start disabled because no module link exists yet; on page 0 all
        // ten are enabled.
        const bool enabled = c.page == 0; // the Wi-Fi link is down
        for (QPushButton* b : commands())
            EXPECT_EQ(b->isEnabled(), enabled) << b->objectName().toStdString() << " page " << c.page;
        // Ticked lines show the three line buttons and hide soft start with its auto box; unticked
        // lines do the reverse. For example, lines=false gives btnHardRESET hidden and btnRestart
        // shown.
        for (QPushButton* b : {button("btnHardRESET"), button("btnBOOT0_HI"), button("btnBOOT0_LO")})
            EXPECT_EQ(b->isHidden(), !c.lines) << b->objectName().toStdString();
        EXPECT_EQ(button("btnRestart")->isHidden(), c.lines);
        EXPECT_EQ(control<QCheckBox>("cbxAutoStart")->isHidden(), c.lines);
        // These three stay visible in all four cases, whatever the page or lines flag.
        for (QPushButton* b : {button("btnUpload"), button("btnGet00"), button("btnErase")})
            EXPECT_FALSE(b->isHidden()) << b->objectName().toStdString();
        destroyForm();
    }
}

// The window starts with the lines box ticked, so the first click unticks it and the second ticks
// it again.
TEST_F(ControlRules, HardwareLinesBoxSwapsTheLineButtonsAndSoftStart)
{
    createForm();
    control<QCheckBox>("cbUseBot0_RST_Line")->click(); // untick
    EXPECT_FALSE(control<QCheckBox>("cbxAutoStart")->isHidden());
    EXPECT_FALSE(button("btnRestart")->isHidden());
    EXPECT_TRUE(button("btnHardRESET")->isHidden());
    EXPECT_FALSE(control<QCheckBox>("cbxAutoStart")->isChecked()) << "Auto Soft Start comes into view unticked";

    // The auto box is ticked while it is visible, so the later check shows that hiding it does not
    // clear it.
    control<QCheckBox>("cbxAutoStart")->setChecked(true);
    control<QCheckBox>("cbUseBot0_RST_Line")->click(); // tick
    EXPECT_TRUE(control<QCheckBox>("cbxAutoStart")->isHidden());
    EXPECT_TRUE(button("btnRestart")->isHidden());
    EXPECT_FALSE(button("btnBOOT0_HI")->isHidden());
    EXPECT_TRUE(control<QCheckBox>("cbxAutoStart")->isChecked()) << "hiding the box keeps its tick";
}

// The result images, labels, progress bar and an error colour are set first, as after an earlier
// run. Choosing the Wi-Fi page must clear all of them and disable the commands; going back to the
// serial page enables the commands again.
TEST_F(ControlRules, PickingALinkPageClearsTheLastResult)
{
    MainWindow& form = createForm();
    for (QWidget* w : std::initializer_list<QWidget*>{
             control("imgThumGREEN"), control("imgThumRED"), control<MarkupLabel>("lbMissionSuccesFul"),
             control<QLabel>("lbChipID"), control<QProgressBar>("pbar"), control<QLabel>("lbUploadTime")})
        w->show();
    setBackground(control<QComboBox>("cbComPort"), MainWindow::ErrorBackground);

    control<QTabWidget>("PageControl")->setCurrentIndex(1);
    EXPECT_FALSE(form.serialLinkChosen);
    for (QPushButton* b : commands())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{
             control("imgThumGREEN"), control("imgThumRED"), control<MarkupLabel>("lbMissionSuccesFul"),
             control<QLabel>("lbChipID"), control<QProgressBar>("pbar"), control<QLabel>("lbUploadTime")})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(background(control<QComboBox>("cbComPort")), MainWindow::NormalBackground);

    control<QTabWidget>("PageControl")->setCurrentIndex(0);
    EXPECT_TRUE(form.serialLinkChosen);
    for (QPushButton* b : commands())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

// The erase panel's position follows PageControl0's index. Index 1 puts it at (431,191) and index
// 2 at (341,165).
TEST_F(ControlRules, ErasePanelFollowsTheMainPage)
{
    createForm();
    control<QTabWidget>("PageControl0")->setCurrentIndex(1);
    EXPECT_EQ(control<QFrame>("pnlEraseFlash")->pos(), QPoint(431, 191));
    control<QTabWidget>("PageControl0")->setCurrentIndex(2);
    EXPECT_EQ(control<QFrame>("pnlEraseFlash")->pos(), QPoint(341, 165));
    control<QTabWidget>("PageControl0")->setCurrentIndex(1);
    // Passing through index 1 first shows that index 0 moves the panel back to the index-2
    // position rather than leaving it where index 1 put it.
    control<QTabWidget>("PageControl0")->setCurrentIndex(0);
    EXPECT_EQ(control<QFrame>("pnlEraseFlash")->pos(), QPoint(341, 165));
}

// showBusy is called twice but hideBusy only once. Because the second call is not counted, that
// single hideBusy must hide the indicator and remove the wait cursor.
TEST_F(ControlRules, BusyIndicatorRunsBetweenShowBusyAndHideBusy)
{
    MainWindow& form = createForm();
    form.showBusy();
    form.showBusy(); // not counted
    EXPECT_FALSE(control<BusyIndicator>("pbar1")->isHidden());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    form.hideBusy();
    EXPECT_TRUE(control<BusyIndicator>("pbar1")->isHidden());
    // QApplication::overrideCursor returns null only when no override cursor is left, so one
    // hideBusy undid the whole busy state.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

// Which command buttons the window enables and shows, and what the user's page choices change.
#include "ControlColour.h"
#include "FormFixture.h"

#include <QApplication>

namespace {

class ControlRules : public FormFixture {
protected:
    std::vector<QPushButton*> commands(TForm1& f) const
    {
        return {f.btnUpload,  f.btnGet00,     f.btnGet01,    f.btnGet02,   f.btnErase,
                f.btnGoJump, f.btnRestart, f.btnHardRESET, f.btnBOOT0_HI, f.btnBOOT0_LO};
    }
};

TEST_F(ControlRules, CommandsNeedTheModuleLinkOnlyOnTheWifiPage)
{
    struct Case {
        int page;
        bool lines;
    };
    for (const Case c : {Case{0, true}, Case{0, false}, Case{1, true}, Case{1, false}}) {
        storeInteger("uart_wifi", c.page);
        storeBoolean("use_hardware_boot0_rst_lines", c.lines);
        TForm1& form = CreateForm();
        const bool enabled = c.page == 0; // the Wi-Fi link is down
        for (QPushButton* b : commands(form))
            EXPECT_EQ(b->isEnabled(), enabled) << b->objectName().toStdString() << " page " << c.page;
        for (QPushButton* b : {form.btnHardRESET, form.btnBOOT0_HI, form.btnBOOT0_LO})
            EXPECT_EQ(b->isHidden(), !c.lines) << b->objectName().toStdString();
        EXPECT_EQ(form.btnRestart->isHidden(), c.lines);
        EXPECT_EQ(form.cbxAutoStart->isHidden(), c.lines);
        for (QPushButton* b : {form.btnUpload, form.btnGet00, form.btnErase})
            EXPECT_FALSE(b->isHidden()) << b->objectName().toStdString();
        DestroyForm();
    }
}

TEST_F(ControlRules, HardwareLinesBoxSwapsTheLineButtonsAndSoftStart)
{
    TForm1& form = CreateForm();
    form.cbUseBot0_RST_Line->click(); // untick
    EXPECT_FALSE(form.cbxAutoStart->isHidden());
    EXPECT_FALSE(form.btnRestart->isHidden());
    EXPECT_TRUE(form.btnHardRESET->isHidden());
    EXPECT_FALSE(form.cbxAutoStart->isChecked()) << "Auto Soft Start comes into view unticked";

    form.cbxAutoStart->setChecked(true);
    form.cbUseBot0_RST_Line->click(); // tick
    EXPECT_TRUE(form.cbxAutoStart->isHidden());
    EXPECT_TRUE(form.btnRestart->isHidden());
    EXPECT_FALSE(form.btnBOOT0_HI->isHidden());
    EXPECT_TRUE(form.cbxAutoStart->isChecked()) << "hiding the box keeps its tick";
}

TEST_F(ControlRules, PickingALinkPageClearsTheLastResult)
{
    TForm1& form = CreateForm();
    for (QWidget* w : std::initializer_list<QWidget*>{form.imgThumGREEN, form.imgThumRED, form.lbMissionSuccesFul,
                                                      form.lbChipID, form.pbar, form.lbUploadTime})
        w->show();
    SetBackground(form.cbComPort, TForm1::ErrorBackground);

    form.PageControl->setCurrentIndex(1);
    EXPECT_FALSE(form.IsUartLink);
    for (QPushButton* b : commands(form))
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{form.imgThumGREEN, form.imgThumRED, form.lbMissionSuccesFul,
                                                      form.lbChipID, form.pbar, form.lbUploadTime})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(Background(form.cbComPort), TForm1::NormalBackground);

    form.PageControl->setCurrentIndex(0);
    EXPECT_TRUE(form.IsUartLink);
    for (QPushButton* b : commands(form))
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(ControlRules, ErasePanelFollowsTheMainPage)
{
    TForm1& form = CreateForm();
    form.PageControl0->setCurrentIndex(1);
    EXPECT_EQ(form.pnlEraseFlash->pos(), QPoint(431, 191));
    form.PageControl0->setCurrentIndex(2);
    EXPECT_EQ(form.pnlEraseFlash->pos(), QPoint(341, 165));
    form.PageControl0->setCurrentIndex(1);
    form.PageControl0->setCurrentIndex(0);
    EXPECT_EQ(form.pnlEraseFlash->pos(), QPoint(341, 165));
}

TEST_F(ControlRules, BusyIndicatorRunsBetweenShowBusyAndHideBusy)
{
    TForm1& form = CreateForm();
    form.ShowBusy();
    form.ShowBusy(); // not counted
    EXPECT_FALSE(form.pbar1->isHidden());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    form.HideBusy();
    EXPECT_TRUE(form.pbar1->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

// The module search, the module list window and starting and stopping a module's link,
// driven through the window against simulated modules on loopback.
#include "ChildProcess.h"
#include "FormFixture.h"
#include "ModalAnswerer.h"
#include "frmWiFiListU.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <thread>

namespace {

std::string text(const std::optional<StoredValue>& value)
{
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : "<none>";
}

// How the simulated module traces a datagram on its command port.
std::string traceOf(const std::string& text)
{
    std::string hex = "TRACE cmd";
    char piece[4];
    for (const char c : text) {
        std::snprintf(piece, sizeof piece, " %02X", static_cast<unsigned char>(c));
        hex += piece;
    }
    return hex;
}

class WifiList : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Searches stay on this machine.
        store("wifi_broadcast", "127.255.255.255");
        storeInteger("uart_wifi", 1);
        Adapters = {adapter("lo-test", "127.0.0.1", "127.0.0.1")};
    }
    void TearDown() override
    {
        if (Form)
            Form->frmWiFiList = nullptr;
        List.reset();
        FormFixture::TearDown();
    }
    TForm1& CreateWithList()
    {
        TForm1& form = CreateForm();
        List = std::make_unique<TfrmWiFiList>(ProgramPath, form);
        form.frmWiFiList = List.get();
        return form;
    }
    static std::unique_ptr<ChildProcess> Module(const std::string& ip, const std::string& port, const std::string& kind)
    {
        auto module = std::make_unique<ChildProcess>(
            std::vector<std::string>{simPath(), "wifi", "--ip", ip, "--data-port", port, "--kind", kind, "--trace"});
        EXPECT_TRUE(module->waitForLine("MODULE"));
        return module;
    }
    bool LinkShown(TForm1& form, bool up)
    {
        return waitFor([&] { return form.GroupBox1->title() == (up ? " Connected " : " Disconnected ") &&
                                    form.btnWiFiStart->text() == (up ? "STOP" : "START"); },
                       std::chrono::seconds(20));
    }
    // The window and its list, linked to the module at ip:port.
    TForm1& CreateLinkedTo(const QString& ip, const QString& port)
    {
        TForm1& form = CreateWithList();
        form.edIP->setText(ip);
        form.edPort->setText(port);
        form.btnWiFiStart->click();
        EXPECT_TRUE(LinkShown(form, true));
        return form;
    }
    int RowOf(const QString& ip) const
    {
        for (int row = 0; row < List->ListView1->topLevelItemCount(); ++row)
            if (List->ListView1->topLevelItem(row)->text(1) == ip)
                return row;
        return -1;
    }

    std::unique_ptr<TfrmWiFiList> List;
};

TEST_F(WifiList, SearchMarksTheLinkedModuleAndADoubleClickConnectsTheOther)
{
    auto own = Module("127.0.0.42", "9042", "at");
    auto esp = Module("127.0.0.43", "9043", "esp");
    TForm1& form = CreateLinkedTo("127.0.0.42", "9042");
    ASSERT_TRUE(form.QsBootload1.WiFiActive());
    EXPECT_TRUE(form.imgDravoWIFI->isVisibleTo(&form));
    EXPECT_TRUE(form.imgDvoWIFI->isVisibleTo(&form));
    EXPECT_FALSE(form.imgWiFiGray->isVisibleTo(&form));
    EXPECT_FALSE(form.edIP->isEnabled());
    EXPECT_FALSE(form.ComboBox6->isEnabled());
    EXPECT_TRUE(form.btnGet00->isEnabled());
    EXPECT_TRUE(own->waitForLine(traceOf("AT+PROGBARTITLE=STM32,BOOT,LOADER")));

    form.AdvGlowButton3->click();
    EXPECT_TRUE(List->isVisible());
    ASSERT_TRUE(waitFor([&] { return form.StatusBar1->panelText(0) == "WiFi found: 2"; }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitFor([&] { return !form.pbar1->isVisible() && form.QsBootload1.QsBootCanClose(); },
                        std::chrono::seconds(20)));
    ASSERT_EQ(List->ListView1->topLevelItemCount(), 2);
    EXPECT_TRUE(List->ListView1->isVisibleTo(List.get()));
    EXPECT_EQ(List->ListView1->topLevelItem(0)->text(1), "127.0.0.42") << "sorted by address";
    EXPECT_EQ(List->ListView1->header()->sectionSize(0), 22);
    EXPECT_EQ(List->ListView1->header()->length(), List->ListView1->viewport()->width()) << "every column fits the window";
    EXPECT_EQ(TfrmWiFiList::RowPicture(List->ListView1, RowOf("127.0.0.42")), TfrmWiFiList::Connected);
    EXPECT_EQ(TfrmWiFiList::RowPicture(List->ListView1, RowOf("127.0.0.43")), TfrmWiFiList::NotConnected);

    // The user double-clicks the other module's row.
    QTreeWidgetItem* other = List->ListView1->topLevelItem(RowOf("127.0.0.43"));
    const QPoint onRow = List->ListView1->visualItemRect(other).center();
    QTest::mouseClick(List->ListView1->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(List->ListView1->viewport(), Qt::LeftButton, {}, onRow);
    EXPECT_EQ(form.edIP->text(), "127.0.0.43");
    EXPECT_EQ(form.edPort->text(), "9043");
    EXPECT_EQ(form.edIP->toolTip(), "127.0.0.43:9043");
    ASSERT_TRUE(LinkShown(form, true));
    ASSERT_TRUE(waitFor([&] { return form.QsBootload1.RemoteIP() == "127.0.0.43" && form.imgESP8266->isVisibleTo(&form); },
                        std::chrono::seconds(20)));
    EXPECT_TRUE(form.imgDVOespWIFI->isVisibleTo(&form));
    EXPECT_FALSE(form.imgDravoWIFI->isVisibleTo(&form));
    EXPECT_EQ(TfrmWiFiList::RowPicture(List->ListView1, RowOf("127.0.0.43")), TfrmWiFiList::Connected);
    EXPECT_EQ(TfrmWiFiList::RowPicture(List->ListView1, RowOf("127.0.0.42")), TfrmWiFiList::NotConnected);
    EXPECT_EQ(text(stored("wifi_ip_port")), "127.0.0.43:9043");

    // Escape hides the list; its placement is kept for the next show.
    List->move(120, 90);
    QTest::keyClick(List.get(), Qt::Key_Escape);
    EXPECT_FALSE(List->isVisible());
    List->move(0, 0);
    List->show();
    EXPECT_EQ(List->pos(), QPoint(120, 90));

    // STOP sets the link down and no row is marked any more.
    form.btnWiFiStart->click();
    ASSERT_TRUE(LinkShown(form, false));
    EXPECT_FALSE(form.QsBootload1.WiFiActive());
    EXPECT_TRUE(form.imgWiFiGray->isVisibleTo(&form));
    EXPECT_FALSE(form.btnGet00->isEnabled());
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(TfrmWiFiList::RowPicture(List->ListView1, row), TfrmWiFiList::NotConnected);
}

TEST_F(WifiList, ADoubleClickWhileASearchResultWaitsConnectsTheClickedRow)
{
    auto own = Module("127.0.0.46", "9046", "at");
    auto other = Module("127.0.0.47", "9047", "at");
    TForm1& form = CreateLinkedTo("127.0.0.46", "9046");
    ASSERT_TRUE(form.QsBootload1.WiFiActive());
    form.AdvGlowButton3->click();
    ASSERT_TRUE(waitFor([&] { return form.StatusBar1->panelText(0) == "WiFi found: 2" && form.QsBootload1.QsBootCanClose(); },
                        std::chrono::seconds(20)));

    // Another search's result arrives while the window is busy; setting the link down on the
    // double-click lets it refill the list under the clicked row.
    form.AdvGlowButton3->click();
    // Without handling events until the search has ended and its list waits.
    for (int waited = 0; !form.QsBootload1.QsBootCanClose() && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(form.QsBootload1.QsBootCanClose());
    List->ListView1->setCurrentItem(List->ListView1->topLevelItem(RowOf("127.0.0.47")));
    List->ListView1DblClick();
    EXPECT_EQ(form.edIP->text(), "127.0.0.47");
    EXPECT_EQ(form.edPort->text(), "9047");
    ASSERT_TRUE(waitFor([&] { return form.QsBootload1.RemoteIP() == "127.0.0.47" && LinkShown(form, true) &&
                                     form.QsBootload1.QsBootCanClose(); },
                        std::chrono::seconds(20)));
}

TEST_F(WifiList, ASecondSearchWhileOneRunsIsRefusedAndTheFirstStillReports)
{
    auto module = Module("127.0.0.45", "9045", "at");
    TForm1& form = CreateWithList();
    form.AdvGlowButton3->click();
    ASSERT_TRUE(form.pbar1->isVisibleTo(&form));
    form.AdvGlowButton3->click();
    EXPECT_FALSE(form.pbar1->isVisibleTo(&form)) << "the refusal only stops the busy indicator";
    EXPECT_TRUE(List->isVisible());

    ASSERT_TRUE(waitFor([&] { return form.StatusBar1->panelText(0) == "WiFi found: 1"; }, std::chrono::seconds(20)));
    ASSERT_EQ(List->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(List->ListView1->topLevelItem(0)->text(1), "127.0.0.45");
}

TEST_F(WifiList, ASearchFindingNoModuleSaysSoOnTwoLines)
{
    TForm1& form = CreateWithList();
    form.ComboBox6->setEditText("127.0.0.1");
    form.AdvGlowButton3->click();
    EXPECT_TRUE(List->isVisible());
    EXPECT_TRUE(List->pbar->isVisibleTo(List.get()));
    ASSERT_TRUE(waitFor([&] { return form.StatusBar1->panelText(0) == "WiFi not found"; }, std::chrono::seconds(20)));
    EXPECT_FALSE(List->pbar->isVisibleTo(List.get()));
    EXPECT_FALSE(form.pbar1->isVisibleTo(&form));
    EXPECT_FALSE(List->ListView1->isVisibleTo(List.get()));
    EXPECT_EQ(List->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    const QFontMetrics metrics(List->Label1->font());
    EXPECT_EQ(List->Label1->heightForWidth(List->Label1->width()) / metrics.lineSpacing(), 2) << "\"WiFi\" and \"Not found !\" on lines of their own";
}

TEST_F(WifiList, DoubleClickWithoutASelectedRowChangesNothing)
{
    TForm1& form = CreateWithList();
    form.edIP->setText("127.0.0.9");
    List->ListView1DblClick();
    new QTreeWidgetItem(List->ListView1, {"", "127.0.0.8", "9008", "m", "115200"});
    List->ListView1DblClick();
    EXPECT_EQ(form.edIP->text(), "127.0.0.9");
    EXPECT_EQ(form.QsBootload1.RemoteIP(), "");
}

TEST_F(WifiList, StartNeedsALocalAddressAndAFailedConnectLeavesTheLinkDown)
{
    TForm1& form = CreateWithList();
    form.edIP->setText("127.0.0.44"); // nothing answers there
    form.edPort->setText("9044");
    form.ComboBox6->setEditText("  ");
    {
        ModalAnswerer answerer;
        form.btnWiFiStart->click();
        EXPECT_EQ(answerer.seen, QStringList({"Local IP nedded ! "}));
    }
    EXPECT_EQ(form.btnWiFiStart->text(), "START");
    EXPECT_EQ(form.StatusBar1->panelText(0), "Disconnected") << "no connect was asked for";

    form.ComboBox6->setEditText("127.0.0.1");
    form.btnWiFiStart->click();
    ASSERT_TRUE(waitFor([&] { return form.StatusBar1->panelText(0) == "WiFi Disconnected"; }, std::chrono::seconds(20)));
    EXPECT_EQ(form.btnWiFiStart->text(), "START");
    EXPECT_EQ(form.GroupBox1->title(), " Disconnected ");
    EXPECT_TRUE(form.imgWiFiGray->isVisibleTo(&form));
    EXPECT_TRUE(form.edIP->isEnabled());
    EXPECT_FALSE(form.pbar1->isVisibleTo(&form));
    EXPECT_FALSE(form.btnGet00->isEnabled());
}

} // namespace

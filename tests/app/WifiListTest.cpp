// The module search, the module list window and starting and stopping a module's link,
// driven through the window against simulated modules on loopback.
#include "ChildProcess.h"
#include "FormFixture.h"
#include "ModalAnswerer.h"
#include "ModuleListWindow.h"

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
            Form->setModuleList(nullptr);
        List.reset();
        FormFixture::TearDown();
    }
    MainWindow& CreateWithList()
    {
        MainWindow& form = CreateForm();
        List = std::make_unique<ModuleListWindow>(ProgramPath, form);
        form.setModuleList(List.get());
        return form;
    }
    static std::unique_ptr<ChildProcess> Module(const std::string& ip, const std::string& port, const std::string& kind)
    {
        auto module = std::make_unique<ChildProcess>(
            std::vector<std::string>{simPath(), "wifi", "--ip", ip, "--data-port", port, "--kind", kind, "--trace"});
        EXPECT_TRUE(module->waitForLine("MODULE"));
        return module;
    }
    bool LinkShown(bool up)
    {
        return waitFor(
            [&] {
                return control<QGroupBox>("GroupBox1")->title() == (up ? " Connected " : " Disconnected ") &&
                       button("btnWiFiStart")->text() == (up ? "STOP" : "START");
            },
            std::chrono::seconds(20));
    }
    // The window and its list, linked to the module at ip:port.
    MainWindow& CreateLinkedTo(const QString& ip, const QString& port)
    {
        MainWindow& form = CreateWithList();
        control<QLineEdit>("edIP")->setText(ip);
        control<QLineEdit>("edPort")->setText(port);
        button("btnWiFiStart")->click();
        EXPECT_TRUE(LinkShown(true));
        return form;
    }
    int RowOf(const QString& ip) const
    {
        for (int row = 0; row < Table()->topLevelItemCount(); ++row)
            if (Table()->topLevelItem(row)->text(1) == ip)
                return row;
        return -1;
    }

    // The list window's controls, found by their objectName.
    QTreeWidget* Table() const { return findControl<QTreeWidget>(*List, "ListView1"); }
    BusyIndicator* ListBusy() const { return findControl<BusyIndicator>(*List, "pbar"); }
    QLabel* ListState() const { return findControl<QLabel>(*List, "Label1"); }

    std::unique_ptr<ModuleListWindow> List;
};

TEST_F(WifiList, SearchMarksTheLinkedModuleAndADoubleClickConnectsTheOther)
{
    auto own = Module("127.0.0.42", "9042", "at");
    auto esp = Module("127.0.0.43", "9043", "esp");
    MainWindow& form = CreateLinkedTo("127.0.0.42", "9042");
    ASSERT_TRUE(form.bridge().WiFiActive());
    EXPECT_TRUE(control("imgDravoWIFI")->isVisibleTo(&form));
    EXPECT_TRUE(control("imgDvoWIFI")->isVisibleTo(&form));
    EXPECT_FALSE(control("imgWiFiGray")->isVisibleTo(&form));
    EXPECT_FALSE(control<QLineEdit>("edIP")->isEnabled());
    EXPECT_FALSE(control<QComboBox>("ComboBox6")->isEnabled());
    EXPECT_TRUE(button("btnGet00")->isEnabled());
    EXPECT_TRUE(own->waitForLine(traceOf("AT+PROGBARTITLE=STM32,BOOT,LOADER")));

    button("AdvGlowButton3")->click();
    EXPECT_TRUE(List->isVisible());
    ASSERT_TRUE(waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(0) == "WiFi found: 2"; },
                        std::chrono::seconds(20)));
    ASSERT_TRUE(waitFor([&] { return !control<BusyIndicator>("pbar1")->isVisible() && form.bridge().QsBootCanClose(); },
                        std::chrono::seconds(20)));
    ASSERT_EQ(Table()->topLevelItemCount(), 2);
    EXPECT_TRUE(Table()->isVisibleTo(List.get()));
    EXPECT_EQ(Table()->topLevelItem(0)->text(1), "127.0.0.42") << "sorted by address";
    EXPECT_EQ(Table()->header()->sectionSize(0), 22);
    EXPECT_EQ(Table()->header()->length(), Table()->viewport()->width()) << "every column fits the window";
    EXPECT_EQ(ModuleListWindow::rowPicture(Table(), RowOf("127.0.0.42")), ModuleListWindow::Connected);
    EXPECT_EQ(ModuleListWindow::rowPicture(Table(), RowOf("127.0.0.43")), ModuleListWindow::NotConnected);

    // The user double-clicks the other module's row.
    QTreeWidgetItem* other = Table()->topLevelItem(RowOf("127.0.0.43"));
    const QPoint onRow = Table()->visualItemRect(other).center();
    QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, {}, onRow);
    EXPECT_EQ(control<QLineEdit>("edIP")->text(), "127.0.0.43");
    EXPECT_EQ(control<QLineEdit>("edPort")->text(), "9043");
    EXPECT_EQ(control<QLineEdit>("edIP")->toolTip(), "127.0.0.43:9043");
    ASSERT_TRUE(LinkShown(true));
    ASSERT_TRUE(
        waitFor([&] { return form.bridge().RemoteIP() == "127.0.0.43" && control("imgESP8266")->isVisibleTo(&form); },
                std::chrono::seconds(20)));
    EXPECT_TRUE(control("imgDVOespWIFI")->isVisibleTo(&form));
    EXPECT_FALSE(control("imgDravoWIFI")->isVisibleTo(&form));
    EXPECT_EQ(ModuleListWindow::rowPicture(Table(), RowOf("127.0.0.43")), ModuleListWindow::Connected);
    EXPECT_EQ(ModuleListWindow::rowPicture(Table(), RowOf("127.0.0.42")), ModuleListWindow::NotConnected);
    EXPECT_EQ(text(stored("wifi_ip_port")), "127.0.0.43:9043");

    // Escape hides the list; its placement is kept for the next show.
    List->move(120, 90);
    QTest::keyClick(List.get(), Qt::Key_Escape);
    EXPECT_FALSE(List->isVisible());
    List->move(0, 0);
    List->show();
    EXPECT_EQ(List->pos(), QPoint(120, 90));

    // STOP sets the link down and no row is marked any more.
    button("btnWiFiStart")->click();
    ASSERT_TRUE(LinkShown(false));
    EXPECT_FALSE(form.bridge().WiFiActive());
    EXPECT_TRUE(control("imgWiFiGray")->isVisibleTo(&form));
    EXPECT_FALSE(button("btnGet00")->isEnabled());
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(ModuleListWindow::rowPicture(Table(), row), ModuleListWindow::NotConnected);
}

TEST_F(WifiList, ADoubleClickWhileASearchResultWaitsConnectsTheClickedRow)
{
    auto own = Module("127.0.0.46", "9046", "at");
    auto other = Module("127.0.0.47", "9047", "at");
    MainWindow& form = CreateLinkedTo("127.0.0.46", "9046");
    ASSERT_TRUE(form.bridge().WiFiActive());
    button("AdvGlowButton3")->click();
    ASSERT_TRUE(waitFor(
        [&] {
            return control<StatusBarPanels>("StatusBar1")->panelText(0) == "WiFi found: 2" &&
                   form.bridge().QsBootCanClose();
        },
        std::chrono::seconds(20)));

    // Another search's result arrives while the window is busy; setting the link down on the
    // double-click lets it refill the list under the clicked row.
    button("AdvGlowButton3")->click();
    // Without handling events until the search has ended and its list waits.
    for (int waited = 0; !form.bridge().QsBootCanClose() && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(form.bridge().QsBootCanClose());
    Table()->setCurrentItem(Table()->topLevelItem(RowOf("127.0.0.47")));
    List->moduleRowDoubleClick();
    EXPECT_EQ(control<QLineEdit>("edIP")->text(), "127.0.0.47");
    EXPECT_EQ(control<QLineEdit>("edPort")->text(), "9047");
    ASSERT_TRUE(waitFor(
        [&] { return form.bridge().RemoteIP() == "127.0.0.47" && LinkShown(true) && form.bridge().QsBootCanClose(); },
        std::chrono::seconds(20)));
}

TEST_F(WifiList, ASecondSearchWhileOneRunsIsRefusedAndTheFirstStillReports)
{
    auto module = Module("127.0.0.45", "9045", "at");
    MainWindow& form = CreateWithList();
    button("AdvGlowButton3")->click();
    ASSERT_TRUE(control<BusyIndicator>("pbar1")->isVisibleTo(&form));
    button("AdvGlowButton3")->click();
    EXPECT_FALSE(control<BusyIndicator>("pbar1")->isVisibleTo(&form)) << "the refusal only stops the busy indicator";
    EXPECT_TRUE(List->isVisible());

    ASSERT_TRUE(waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(0) == "WiFi found: 1"; },
                        std::chrono::seconds(20)));
    ASSERT_EQ(Table()->topLevelItemCount(), 1);
    EXPECT_EQ(Table()->topLevelItem(0)->text(1), "127.0.0.45");
}

TEST_F(WifiList, ASearchFindingNoModuleSaysSoOnTwoLines)
{
    MainWindow& form = CreateWithList();
    control<QComboBox>("ComboBox6")->setEditText("127.0.0.1");
    button("AdvGlowButton3")->click();
    EXPECT_TRUE(List->isVisible());
    EXPECT_TRUE(ListBusy()->isVisibleTo(List.get()));
    ASSERT_TRUE(waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(0) == "WiFi not found"; },
                        std::chrono::seconds(20)));
    EXPECT_FALSE(ListBusy()->isVisibleTo(List.get()));
    EXPECT_FALSE(control<BusyIndicator>("pbar1")->isVisibleTo(&form));
    EXPECT_FALSE(Table()->isVisibleTo(List.get()));
    EXPECT_EQ(ListState()->palette().color(QPalette::WindowText), QColor(Qt::red));
    const QFontMetrics metrics(ListState()->font());
    EXPECT_EQ(ListState()->heightForWidth(ListState()->width()) / metrics.lineSpacing(), 2)
        << "\"WiFi\" and \"Not found !\" on lines of their own";
}

TEST_F(WifiList, DoubleClickWithoutASelectedRowChangesNothing)
{
    MainWindow& form = CreateWithList();
    control<QLineEdit>("edIP")->setText("127.0.0.9");
    List->moduleRowDoubleClick();
    new QTreeWidgetItem(Table(), {"", "127.0.0.8", "9008", "m", "115200"});
    List->moduleRowDoubleClick();
    EXPECT_EQ(control<QLineEdit>("edIP")->text(), "127.0.0.9");
    EXPECT_EQ(form.bridge().RemoteIP(), "");
}

TEST_F(WifiList, StartNeedsALocalAddressAndAFailedConnectLeavesTheLinkDown)
{
    MainWindow& form = CreateWithList();
    control<QLineEdit>("edIP")->setText("127.0.0.44"); // nothing answers there
    control<QLineEdit>("edPort")->setText("9044");
    control<QComboBox>("ComboBox6")->setEditText("  ");
    {
        ModalAnswerer answerer;
        button("btnWiFiStart")->click();
        EXPECT_EQ(answerer.seen, QStringList({"Local IP nedded ! "}));
    }
    EXPECT_EQ(button("btnWiFiStart")->text(), "START");
    EXPECT_EQ(control<StatusBarPanels>("StatusBar1")->panelText(0), "Disconnected") << "no connect was asked for";

    control<QComboBox>("ComboBox6")->setEditText("127.0.0.1");
    button("btnWiFiStart")->click();
    ASSERT_TRUE(waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(0) == "WiFi Disconnected"; },
                        std::chrono::seconds(20)));
    EXPECT_EQ(button("btnWiFiStart")->text(), "START");
    EXPECT_EQ(control<QGroupBox>("GroupBox1")->title(), " Disconnected ");
    EXPECT_TRUE(control("imgWiFiGray")->isVisibleTo(&form));
    EXPECT_TRUE(control<QLineEdit>("edIP")->isEnabled());
    EXPECT_FALSE(control<BusyIndicator>("pbar1")->isVisibleTo(&form));
    EXPECT_FALSE(button("btnGet00")->isEnabled());
}

} // namespace

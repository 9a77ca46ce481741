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
        adapters = {adapter("lo-test", "127.0.0.1", "127.0.0.1")};
    }
    void TearDown() override
    {
        if (mainWindow)
            mainWindow->setModuleList(nullptr);
        list.reset();
        FormFixture::TearDown();
    }
    MainWindow& createWithList()
    {
        MainWindow& form = createForm();
        list = std::make_unique<ModuleListWindow>(ProgramPath, form);
        form.setModuleList(list.get());
        return form;
    }
    static std::unique_ptr<ChildProcess> startModule(const std::string& ip, const std::string& port, const std::string& kind)
    {
        auto module = std::make_unique<ChildProcess>(
            std::vector<std::string>{simPath(), "wifi", "--ip", ip, "--data-port", port, "--kind", kind, "--trace"});
        EXPECT_TRUE(module->waitForLine("MODULE"));
        return module;
    }
    bool linkShown(bool up)
    {
        return waitFor(
            [&] {
                return control<QGroupBox>("GroupBox1")->title() == (up ? " Connected " : " Disconnected ") &&
                       button("btnWiFiStart")->text() == (up ? "STOP" : "START");
            },
            std::chrono::seconds(20));
    }
    // The window and its list, linked to the module at ip:port.
    MainWindow& createLinkedTo(const QString& ip, const QString& port)
    {
        MainWindow& form = createWithList();
        control<QLineEdit>("edIP")->setText(ip);
        control<QLineEdit>("edPort")->setText(port);
        button("btnWiFiStart")->click();
        EXPECT_TRUE(linkShown(true));
        return form;
    }
    int rowOf(const QString& ip) const
    {
        for (int row = 0; row < table()->topLevelItemCount(); ++row)
            if (table()->topLevelItem(row)->text(1) == ip)
                return row;
        return -1;
    }

    // The list window's controls, found by their objectName.
    QTreeWidget* table() const { return findControl<QTreeWidget>(*list, "ListView1"); }
    BusyIndicator* listBusy() const { return findControl<BusyIndicator>(*list, "pbar"); }
    QLabel* listState() const { return findControl<QLabel>(*list, "Label1"); }

    std::unique_ptr<ModuleListWindow> list;
};

TEST_F(WifiList, SearchMarksTheLinkedModuleAndADoubleClickConnectsTheOther)
{
    auto own = startModule("127.0.0.42", "9042", "at");
    auto esp = startModule("127.0.0.43", "9043", "esp");
    MainWindow& form = createLinkedTo("127.0.0.42", "9042");
    ASSERT_TRUE(form.bridge().wifiActive());
    EXPECT_TRUE(control("imgDravoWIFI")->isVisibleTo(&form));
    EXPECT_TRUE(control("imgDvoWIFI")->isVisibleTo(&form));
    EXPECT_FALSE(control("imgWiFiGray")->isVisibleTo(&form));
    EXPECT_FALSE(control<QLineEdit>("edIP")->isEnabled());
    EXPECT_FALSE(control<QComboBox>("ComboBox6")->isEnabled());
    EXPECT_TRUE(button("btnGet00")->isEnabled());
    EXPECT_TRUE(own->waitForLine(traceOf("AT+PROGBARTITLE=STM32,BOOT,LOADER")));

    button("AdvGlowButton3")->click();
    EXPECT_TRUE(list->isVisible());
    ASSERT_TRUE(waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(0) == "WiFi found: 2"; },
                        std::chrono::seconds(20)));
    ASSERT_TRUE(waitFor([&] { return !control<BusyIndicator>("pbar1")->isVisible() && form.bridge().canClose(); },
                        std::chrono::seconds(20)));
    ASSERT_EQ(table()->topLevelItemCount(), 2);
    EXPECT_TRUE(table()->isVisibleTo(list.get()));
    EXPECT_EQ(table()->topLevelItem(0)->text(1), "127.0.0.42") << "sorted by address";
    EXPECT_EQ(table()->header()->sectionSize(0), 22);
    EXPECT_EQ(table()->header()->length(), table()->viewport()->width()) << "every column fits the window";
    EXPECT_EQ(ModuleListWindow::rowPicture(table(), rowOf("127.0.0.42")), ModuleListWindow::Connected);
    EXPECT_EQ(ModuleListWindow::rowPicture(table(), rowOf("127.0.0.43")), ModuleListWindow::NotConnected);

    // The user double-clicks the other module's row.
    QTreeWidgetItem* other = table()->topLevelItem(rowOf("127.0.0.43"));
    const QPoint onRow = table()->visualItemRect(other).center();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, onRow);
    EXPECT_EQ(control<QLineEdit>("edIP")->text(), "127.0.0.43");
    EXPECT_EQ(control<QLineEdit>("edPort")->text(), "9043");
    EXPECT_EQ(control<QLineEdit>("edIP")->toolTip(), "127.0.0.43:9043");
    ASSERT_TRUE(linkShown(true));
    ASSERT_TRUE(
        waitFor([&] { return form.bridge().remoteIp() == "127.0.0.43" && control("imgESP8266")->isVisibleTo(&form); },
                std::chrono::seconds(20)));
    EXPECT_TRUE(control("imgDVOespWIFI")->isVisibleTo(&form));
    EXPECT_FALSE(control("imgDravoWIFI")->isVisibleTo(&form));
    EXPECT_EQ(ModuleListWindow::rowPicture(table(), rowOf("127.0.0.43")), ModuleListWindow::Connected);
    EXPECT_EQ(ModuleListWindow::rowPicture(table(), rowOf("127.0.0.42")), ModuleListWindow::NotConnected);
    EXPECT_EQ(text(stored("wifi_ip_port")), "127.0.0.43:9043");

    // Escape hides the list; its placement is kept for the next show.
    list->move(120, 90);
    QTest::keyClick(list.get(), Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    list->move(0, 0);
    list->show();
    EXPECT_EQ(list->pos(), QPoint(120, 90));

    // STOP sets the link down and no row is marked any more.
    button("btnWiFiStart")->click();
    ASSERT_TRUE(linkShown(false));
    EXPECT_FALSE(form.bridge().wifiActive());
    EXPECT_TRUE(control("imgWiFiGray")->isVisibleTo(&form));
    EXPECT_FALSE(button("btnGet00")->isEnabled());
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(ModuleListWindow::rowPicture(table(), row), ModuleListWindow::NotConnected);
}

TEST_F(WifiList, ADoubleClickWhileASearchResultWaitsConnectsTheClickedRow)
{
    auto own = startModule("127.0.0.46", "9046", "at");
    auto other = startModule("127.0.0.47", "9047", "at");
    MainWindow& form = createLinkedTo("127.0.0.46", "9046");
    ASSERT_TRUE(form.bridge().wifiActive());
    button("AdvGlowButton3")->click();
    ASSERT_TRUE(waitFor(
        [&] {
            return control<StatusBarPanels>("StatusBar1")->panelText(0) == "WiFi found: 2" &&
                   form.bridge().canClose();
        },
        std::chrono::seconds(20)));

    // Another search's result arrives while the window is busy; setting the link down on the
    // double-click lets it refill the list under the clicked row.
    button("AdvGlowButton3")->click();
    // Without handling events until the search has ended and its list waits.
    for (int waited = 0; !form.bridge().canClose() && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(form.bridge().canClose());
    table()->setCurrentItem(table()->topLevelItem(rowOf("127.0.0.47")));
    list->moduleRowDoubleClick();
    EXPECT_EQ(control<QLineEdit>("edIP")->text(), "127.0.0.47");
    EXPECT_EQ(control<QLineEdit>("edPort")->text(), "9047");
    ASSERT_TRUE(waitFor(
        [&] { return form.bridge().remoteIp() == "127.0.0.47" && linkShown(true) && form.bridge().canClose(); },
        std::chrono::seconds(20)));
}

TEST_F(WifiList, ASecondSearchWhileOneRunsIsRefusedAndTheFirstStillReports)
{
    auto module = startModule("127.0.0.45", "9045", "at");
    MainWindow& form = createWithList();
    button("AdvGlowButton3")->click();
    ASSERT_TRUE(control<BusyIndicator>("pbar1")->isVisibleTo(&form));
    button("AdvGlowButton3")->click();
    EXPECT_FALSE(control<BusyIndicator>("pbar1")->isVisibleTo(&form)) << "the refusal only stops the busy indicator";
    EXPECT_TRUE(list->isVisible());

    ASSERT_TRUE(waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(0) == "WiFi found: 1"; },
                        std::chrono::seconds(20)));
    ASSERT_EQ(table()->topLevelItemCount(), 1);
    EXPECT_EQ(table()->topLevelItem(0)->text(1), "127.0.0.45");
}

TEST_F(WifiList, ASearchFindingNoModuleSaysSoOnTwoLines)
{
    MainWindow& form = createWithList();
    control<QComboBox>("ComboBox6")->setEditText("127.0.0.1");
    button("AdvGlowButton3")->click();
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(listBusy()->isVisibleTo(list.get()));
    ASSERT_TRUE(waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(0) == "WiFi not found"; },
                        std::chrono::seconds(20)));
    EXPECT_FALSE(listBusy()->isVisibleTo(list.get()));
    EXPECT_FALSE(control<BusyIndicator>("pbar1")->isVisibleTo(&form));
    EXPECT_FALSE(table()->isVisibleTo(list.get()));
    EXPECT_EQ(listState()->palette().color(QPalette::WindowText), QColor(Qt::red));
    const QFontMetrics metrics(listState()->font());
    EXPECT_EQ(listState()->heightForWidth(listState()->width()) / metrics.lineSpacing(), 2)
        << "\"WiFi\" and \"Not found !\" on lines of their own";
}

TEST_F(WifiList, DoubleClickWithoutASelectedRowChangesNothing)
{
    MainWindow& form = createWithList();
    control<QLineEdit>("edIP")->setText("127.0.0.9");
    list->moduleRowDoubleClick();
    new QTreeWidgetItem(table(), {"", "127.0.0.8", "9008", "m", "115200"});
    list->moduleRowDoubleClick();
    EXPECT_EQ(control<QLineEdit>("edIP")->text(), "127.0.0.9");
    EXPECT_EQ(form.bridge().remoteIp(), "");
}

TEST_F(WifiList, StartNeedsALocalAddressAndAFailedConnectLeavesTheLinkDown)
{
    MainWindow& form = createWithList();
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

// The Windows window's runs against the simulator on Linux, driven by its controls: an
// upload through the simulator's pseudo-terminal as Z:\dev\pts\N, and one through a
// simulated module found by the window's search on loopback. e2e_wine_window_tests
// starts the simulator and names what it started in WINE_SIM_PTY, WINE_SIM_MODULE and
// WINE_SAMPLE_HEX.
#include "FormFixture.h"
#include "ModalAnswerer.h"
#include "ModuleListWindow.h"

#include <QTest>
#include <QTreeWidget>

namespace {

class WineRun : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        sample = qEnvironmentVariable("WINE_SAMPLE_HEX");
        if (sample.isEmpty())
            GTEST_SKIP() << "run by e2e_wine_window_tests, which starts the simulator";
    }
    void TearDown() override
    {
        if (mainWindow)
            mainWindow->setModuleList(nullptr);
        list.reset();
        FormFixture::TearDown();
    }
    // Uploads the sample with the window's controls; the log of the run.
    QStringList upload(MainWindow& form)
    {
        EXPECT_TRUE(
            waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(1).contains("web check error"); }));
        form.firmwarePath = sample.toStdString();
        form.firmwareKind = ImageKind::Hex;
        ModalAnswerer answerer;
        button("btnUpload")->click();
        EXPECT_TRUE(form.commandRun);
        EXPECT_TRUE(waitFor([&] { return !form.commandRun; }, std::chrono::seconds(90)));
        return logLines();
    }
    void expectVerifiedUpload(const QStringList& log) const
    {
        EXPECT_TRUE(log.contains("[ VERIFY OK - CRC ]")) << log.join('\n').toStdString();
        EXPECT_EQ(log.value(log.size() - 1), "[ DISCONNECTED ]");
        EXPECT_TRUE(control("imgThumGREEN")->isVisibleTo(mainWindow.get()));
    }

    QString sample;
    std::unique_ptr<ModuleListWindow> list;
};

TEST_F(WineRun, UploadsThroughThePseudoTerminal)
{
    storeInteger("uart_wifi", 0);
    store("comport", qEnvironmentVariable("WINE_SIM_PTY").toStdString());
    MainWindow& form = createForm();
    control<QCheckBox>("cbUseBot0_RST_Line")->setChecked(false); // a pseudo-terminal has no modem lines
    expectVerifiedUpload(upload(form));
}

TEST_F(WineRun, UploadsThroughAModuleTheSearchFound)
{
    const QString module = qEnvironmentVariable("WINE_SIM_MODULE"); // address:port
    // Searches stay on this machine.
    store("wifi_broadcast", "127.255.255.255");
    storeInteger("uart_wifi", 1);
    adapters = {adapter("lo-test", "127.0.0.1", "127.0.0.1")};
    MainWindow& form = createForm();
    list = std::make_unique<ModuleListWindow>(ProgramPath, form);
    form.setModuleList(list.get());

    button("AdvGlowButton3")->click();
    auto* table = findControl<QTreeWidget>(*list, "ListView1");
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (int i = 0; i < table->topLevelItemCount(); ++i)
                if (table->topLevelItem(i)->text(1) + ":" + table->topLevelItem(i)->text(2) == module)
                    row = table->topLevelItem(i);
            return row && form.bridge().canClose();
        },
        std::chrono::seconds(30)));
    const QPoint onRow = table->visualItemRect(row).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, onRow);
    ASSERT_TRUE(waitFor([&] { return form.bridge().wifiActive(); }, std::chrono::seconds(20)));
    expectVerifiedUpload(upload(form));
}

} // namespace

// The window with the bridge controller on loopback: the enabling rule while a module's link
// is up, and the close that a running module search refuses.
#include "ChildProcess.h"
#include "FormFixture.h"
#include "ModalAnswerer.h"

namespace {

class WifiLink : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Searches stay on this machine.
        store("wifi_broadcast", "127.255.255.255");
        adapters = {adapter("lo-test", "127.0.0.1", "127.0.0.1")};
    }
    std::vector<QPushButton*> commands() const
    {
        return {button("btnUpload"),   button("btnGet00"),   button("btnGet01"),   button("btnGet02"),
                button("btnErase"),    button("btnGoJump"),  button("btnRestart"), button("btnHardRESET"),
                button("btnBOOT0_HI"), button("btnBOOT0_LO")};
    }
};

TEST_F(WifiLink, CommandsFollowTheModuleLinkOnTheWifiPage)
{
    ChildProcess module({simPath(), "wifi", "--ip", "127.0.0.41", "--data-port", "9041", "--kind", "at"});
    ASSERT_TRUE(module.waitForLine("MODULE"));
    storeInteger("uart_wifi", 1);
    MainWindow& form = createForm();
    for (QPushButton* b : commands())
        ASSERT_FALSE(b->isEnabled());

    form.bridge().setRemoteIp("127.0.0.41");
    form.bridge().setRemotePort("9041");
    form.bridge().setWifiActive(true);
    ASSERT_TRUE(waitFor([&] { return form.bridge().wifiActive(); }, std::chrono::seconds(20)));
    form.updateControlStates(); // as a connect does
    for (QPushButton* b : commands())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    EXPECT_EQ(button("btnWiFiStart")->text(), "STOP");
    control<QTabWidget>("PageControl")->setCurrentIndex(0);
    EXPECT_EQ(button("btnWiFiStart")->text(), "START") << "picking the serial page sets the module's link down";
    EXPECT_FALSE(form.bridge().wifiActive());
    for (QPushButton* b : commands())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(WifiLink, TheDisplayTitleGoesOnlyToALinkedModule)
{
    ChildProcess module({simPath(), "wifi", "--ip", "127.0.0.42", "--data-port", "9042", "--kind", "at"});
    ASSERT_TRUE(module.waitForLine("MODULE"));
    ChildProcess target({simPath(), "serial"});
    const auto pty = target.readLine();
    ASSERT_TRUE(pty && pty->rfind("PTY ", 0) == 0);
    store("comport", pty->substr(4));
    store("wifi_ip", "127.0.0.42"); // in the Remote IP box, but the serial page is the link
    storeInteger("uart_wifi", 0);
    MainWindow& form = createForm();
    form.firmwarePath = SAMPLES_DIR "/blink.hex";
    form.firmwareKind = ImageKind::Hex;
    button("btnUpload")->click();
    ASSERT_TRUE(waitFor([&] { return !form.commandRun; }, std::chrono::seconds(30)));
    EXPECT_EQ(control("imgThumGREEN")->isVisibleTo(&form), true);
    // A title would have been printed by now: the upload ended after it would have gone.
    EXPECT_FALSE(module.waitForLine("TITLE", std::chrono::milliseconds(500)));
}

TEST_F(WifiLink, CloseIsRefusedWhileAModuleSearchRuns)
{
    MainWindow& form = createForm();
    form.show();
    form.bridge().getWifiModulesList();

    ModalAnswerer answerer;
    double opacityDuringMessage = 0;
    answerer.inspect = [&](QDialog*) { opacityDuringMessage = form.windowOpacity(); };
    EXPECT_FALSE(form.close());
    EXPECT_EQ(answerer.seen, QStringList({"Wait for DuDuraradavo Thread end"}));
    EXPECT_NEAR(opacityDuringMessage, 230 / 255.0, 0.01);
    EXPECT_FALSE(stored("comport")) << "a refused close saves nothing";
    EXPECT_TRUE(form.isVisible());

    // The search ends by itself; the window is usable again and closes.
    ASSERT_TRUE(waitFor([&] { return form.bridge().canClose() && form.isEnabled(); }, std::chrono::seconds(20)));
    EXPECT_EQ(form.windowOpacity(), 1.0);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(stored("comport"));
}

} // namespace

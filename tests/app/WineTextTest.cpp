// The Windows window's text as the display shows it, on the platform the program picks
// (not offscreen): its editable boxes must show their text as its labels do. Skipped
// unless e2e_wine_window_tests runs it under Wine with an X display (WINE_TEXT_CHECK set).
#include "FormFixture.h"
#include "WindowsTextEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ProgramsPlatform : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!wanted())
            return;
        chooseWindowsTextEngine();
        FApp = std::make_unique<QApplication>(FArgc, FArgv);
    }
    static bool wanted() { return qEnvironmentVariableIsSet("WINE_TEXT_CHECK"); }
    void TearDown() override { FApp.reset(); }

private:
    int FArgc = 1;
    char FName[16] = "wine_text";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApp;
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new ProgramsPlatform);

// Pixels of text drawn in black on a light box: a frame or a background has none this dark.
int darkPixels(const QImage& shot, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(shot.pixel(x, y)) < 96;
    return dark;
}

class WineText : public FormFixture {
protected:
    void SetUp() override
    {
        if (!ProgramsPlatform::wanted())
            GTEST_SKIP() << "run by e2e_wine_window_tests, with a display";
        FormFixture::SetUp();
    }
    void TearDown() override
    {
        if (ProgramsPlatform::wanted())
            FormFixture::TearDown();
    }
};

TEST_F(WineText, TheWindowsBoxesShowTheirTextAsItsLabelsDo)
{
    store("comport", "COM1");
    storeInteger("uart_wifi", 0); // the serial page, with the port and rate boxes
    MainWindow& form = createForm();
    form.show();
    ASSERT_TRUE(form.windowHandle());
    QElapsedTimer shown;
    shown.start();
    // Exposed, and a moment for the first paint to reach the display.
    while (shown.elapsed() < 2000 || !form.windowHandle()->isExposed()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_LT(shown.elapsed(), 30000) << "the window was never shown";
    }

    const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    const qreal scale = shot.width() / qreal(form.width());
    const auto darkIn = [&](const QWidget* control) {
        const QRect r(control->mapTo(&form, QPoint(0, 0)), control->size());
        return darkPixels(shot, QRect(int(r.x() * scale), int(r.y() * scale), int(r.width() * scale),
                                      int(r.height() * scale))
                                    .intersected(shot.rect()));
    };
    for (const char* name : {"cbComPort", "ComboBox1"}) {
        const QWidget* box = findControl(form, name);
        // The box's own label ("& Port:", "Baud"): text the engine draws either way.
        const auto labels = form.findChildren<QLabel*>();
        const auto own = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == box; });
        ASSERT_NE(own, labels.end()) << name;
        const int label = darkIn(*own);
        ASSERT_GT(label, 10) << "the grab shows no text at all: nothing to compare with";
        EXPECT_GT(darkIn(box), label / 2) << name << " shows no text (its label " << label << ")";
    }
}

} // namespace

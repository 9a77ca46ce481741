// The Windows program's text as the screen shows it, on the platform the program picks
// (not offscreen): an edit box, an editable drop-down box and a label must each show
// theirs. Skipped unless e2e_wine_window_tests runs it under Wine with an X display
// (WINE_TEXT_CHECK set).
#include "WindowsTextEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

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

TEST(WineText, EditBoxesShowTheirTextAsLabelsDo)
{
    if (!ProgramsPlatform::wanted())
        GTEST_SKIP() << "run by e2e_wine_window_tests, with a display";
    QWidget window;
    window.setWindowTitle("wine text");
    window.resize(320, 120);
    auto* edit = new QLineEdit("COM1", &window);
    edit->setGeometry(10, 10, 134, 26);
    auto* box = new QComboBox(&window);
    box->setEditable(true);
    box->setEditText("COM1");
    box->setGeometry(10, 46, 134, 26);
    auto* label = new QLabel("COM1", &window);
    label->setGeometry(10, 82, 134, 26);
    window.show();
    ASSERT_TRUE(window.windowHandle());
    QElapsedTimer shown;
    shown.start();
    while (!window.windowHandle()->isExposed() && shown.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // A moment for the first paint to reach the display.
    while (shown.elapsed() < 1500 || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    const qreal scale = shot.width() / qreal(window.width());
    const auto onShot = [&](const QWidget* w) {
        const QRect r = w->geometry();
        return QRect(int(r.x() * scale), int(r.y() * scale), int(r.width() * scale), int(r.height() * scale))
            .intersected(shot.rect());
    };
    const int labelDark = darkPixels(shot, onShot(label));
    ASSERT_GT(labelDark, 10) << "the grab shows no text at all: nothing to compare with";
    EXPECT_GT(darkPixels(shot, onShot(edit)), labelDark / 3) << "the edit box shows no text";
    EXPECT_GT(darkPixels(shot, onShot(box)), labelDark / 3) << "the drop-down box shows no text";
}

} // namespace

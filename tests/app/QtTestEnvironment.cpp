// One QApplication for a GUI suite, on the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Creates the one QApplication before any test and destroys it after all of them. The offscreen
// platform is set first, so no display is needed.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        FApp = std::make_unique<QApplication>(FArgc, FArgv);
    }
    void TearDown() override { FApp.reset(); }

private:
    // Qt requires argc and argv to stay valid for the QApplication's lifetime, so they are members
    // here.
    int FArgc = 1;
    char FName[16] = "app_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApp;
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace

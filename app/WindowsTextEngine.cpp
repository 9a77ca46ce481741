#include "WindowsTextEngine.h"

#include <QByteArray>
#include <QtGlobal>

void chooseWindowsTextEngine()
{
#ifdef _WIN32
    // Qt 6.4's default GDI font engine draws no text in an edit box under Wine (labels it
    // does), and DirectWrite is what newer Qt uses by default.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=directwrite");
#endif
}

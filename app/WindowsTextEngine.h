#pragma once

// On Windows: DirectWrite draws the program's text, unless the user or a test chose a
// platform (QT_QPA_PLATFORM). Call before the QApplication is made; does nothing elsewhere.
void chooseWindowsTextEngine();

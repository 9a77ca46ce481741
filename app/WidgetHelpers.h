#pragma once
#include <QMessageBox>
#include <QRect>
#include <QString>

class QCheckBox;
class QWidget;

// Names a new widget (unless name is null) and puts it at geometry in its parent.
template <class W>
W* place(W* widget, const char* name, const QRect& geometry)
{
    if (name)
        widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// Sets the box without running its click handler (which answers only the user's clicks).
void setCheckedSilently(QCheckBox* box, bool value);
// A modal message box with one OK button; returns the button pressed once it is answered.
int showMessage(const QString& text, const QString& caption, QMessageBox::Icon icon);
// The same box, shown without waiting for its answer: for a message after which nothing
// is left to do.
void openMessage(const QString& text, const QString& caption, QMessageBox::Icon icon);
// Moves the window to the centre of the primary screen when its centre lies on no screen's
// work area (a screen that was unplugged since the position was saved).
void keepOnMonitor(QWidget& window);

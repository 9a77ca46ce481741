#pragma once
#include <QMessageBox>
#include <QRect>
#include <QString>

#include <QPalette>

class Picture;
class QCheckBox;
class QColor;
class QLabel;
class QPushButton;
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

// A page's widgets, named and placed: a picture of the program's (shown unless visible
// is false), a label, a button with its hint.
Picture* picture(QWidget* parent, const char* name, const char* svg, const QRect& geometry, bool visible = true);
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry);
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                    const QString& hint = {});
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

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

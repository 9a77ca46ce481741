#include "WidgetHelpers.h"

#include "MonitorPlacement.h"
#include "Picture.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

namespace {

TRect edges(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

} // namespace

void setCheckedSilently(QCheckBox* box, bool value)
{
    const QSignalBlocker quiet(box);
    box->setChecked(value);
}

int showMessage(const QString& text, const QString& caption, QMessageBox::Icon icon)
{
    // Owned by the application, not a window, so a disabled window cannot disable it.
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    return box.exec();
}

void openMessage(const QString& text, const QString& caption, QMessageBox::Icon icon)
{
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void keepOnMonitor(QWidget& window)
{
    std::vector<TMonitor> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back({edges(screen->geometry()), edges(screen->availableGeometry()),
                            screen == QGuiApplication::primaryScreen()});
    const QRect frame = window.frameGeometry();
    const FormBounds placed =
        keepFormOnMonitor(FormBounds{frame.x(), frame.y(), frame.width(), frame.height()}, monitors);
    if (placed.left != frame.x() || placed.top != frame.y())
        window.move(placed.left, placed.top);
}

Picture* picture(QWidget* parent, const char* name, const char* svg, const QRect& geometry, bool visible)
{
    auto* p = place(new Picture(pictureResource(svg), parent), name, geometry);
    p->setVisible(visible);
    return p;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    return place(new QLabel(text, parent), name, geometry);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                    const QString& hint)
{
    auto* b = place(new QPushButton(text, parent), name, geometry);
    b->setToolTip(hint);
    return b;
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

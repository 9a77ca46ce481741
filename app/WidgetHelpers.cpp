#include "WidgetHelpers.h"

#include "MonitorPlacement.h"

#include <QCheckBox>
#include <QGuiApplication>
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

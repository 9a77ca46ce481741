#include "QtFormWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

std::string QtFormWindow::Name() const { return FWidget.objectName().toStdString(); }
int QtFormWindow::Left() const { return FWidget.x(); }
int QtFormWindow::Top() const { return FWidget.y(); }
int QtFormWindow::Width() const { return FWidget.width(); }
int QtFormWindow::Height() const { return FWidget.height(); }
void QtFormWindow::SetLeft(int v) { FWidget.move(v, FWidget.y()); }
void QtFormWindow::SetTop(int v) { FWidget.move(FWidget.x(), v); }
void QtFormWindow::SetWidth(int v) { FWidget.resize(v, FWidget.height()); }
void QtFormWindow::SetHeight(int v) { FWidget.resize(FWidget.width(), v); }

TWindowState QtFormWindow::WindowState() const
{
    if (FWidget.isMaximized())
        return wsMaximized;
    return FWidget.isMinimized() ? wsMinimized : wsNormal;
}

void QtFormWindow::SetWindowState(TWindowState v)
{
    const Qt::WindowStates others = FWidget.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    if (v == wsMaximized)
        FWidget.setWindowState(others | Qt::WindowMaximized);
    else if (v == wsMinimized)
        FWidget.setWindowState(others | Qt::WindowMinimized);
    else
        FWidget.setWindowState(others);
}

int QtFormWindow::ScreenWidth() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int QtFormWindow::ScreenHeight() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

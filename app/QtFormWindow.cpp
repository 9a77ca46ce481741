#include "QtFormWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

std::string QtFormWindow::name() const { return FWidget.objectName().toStdString(); }
int QtFormWindow::left() const { return FWidget.x(); }
int QtFormWindow::top() const { return FWidget.y(); }
int QtFormWindow::width() const { return FWidget.width(); }
int QtFormWindow::height() const { return FWidget.height(); }
void QtFormWindow::setLeft(int v) { FWidget.move(v, FWidget.y()); }
void QtFormWindow::setTop(int v) { FWidget.move(FWidget.x(), v); }
void QtFormWindow::setWidth(int v) { FWidget.resize(v, FWidget.height()); }
void QtFormWindow::setHeight(int v) { FWidget.resize(FWidget.width(), v); }

TWindowState QtFormWindow::windowState() const
{
    if (FWidget.isMaximized())
        return wsMaximized;
    return FWidget.isMinimized() ? wsMinimized : wsNormal;
}

void QtFormWindow::setWindowState(TWindowState v)
{
    const Qt::WindowStates others = FWidget.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    if (v == wsMaximized)
        FWidget.setWindowState(others | Qt::WindowMaximized);
    else if (v == wsMinimized)
        FWidget.setWindowState(others | Qt::WindowMinimized);
    else
        FWidget.setWindowState(others);
}

int QtFormWindow::screenWidth() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int QtFormWindow::screenHeight() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

#pragma once
#include "FormWindow.h"

class QWidget;

// A top-level widget as the settings store's placement logic sees it.
class QtFormWindow : public FormWindow {
public:
    explicit QtFormWindow(QWidget& widget) : FWidget(widget) {}

    std::string name() const override;
    // left and top are the frame's position, width and height the client size, so that
    // what is saved is restored unchanged.
    int left() const override;
    int top() const override;
    int width() const override;
    int height() const override;
    void setLeft(int v) override;
    void setTop(int v) override;
    void setWidth(int v) override;
    void setHeight(int v) override;
    TWindowState windowState() const override;
    void setWindowState(TWindowState v) override;
    int screenWidth() const override;
    int screenHeight() const override;

private:
    QWidget& FWidget;
};

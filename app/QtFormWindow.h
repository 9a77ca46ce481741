#pragma once
#include "FormWindow.h"

class QWidget;

// A top-level widget as the settings store's placement logic sees it. The window raises
// OnShow from its show event and OnDestroy before it is torn down.
class QtFormWindow : public FormWindow {
public:
    explicit QtFormWindow(QWidget& widget) : FWidget(widget) {}

    std::string Name() const override;
    // Left and Top are the frame's position, Width and Height the client size, so that
    // what is saved is restored unchanged.
    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    void SetLeft(int v) override;
    void SetTop(int v) override;
    void SetWidth(int v) override;
    void SetHeight(int v) override;
    TWindowState WindowState() const override;
    void SetWindowState(TWindowState v) override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;

private:
    QWidget& FWidget;
};

#pragma once
#include <QTimer>
#include <QWidget>

// A turning arc that tells the user something is under way; it turns only while started.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent);
    void start();
    void stop();
    bool isAnimating() const { return FTurn.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer FTurn;
    int FAngle = 0;
};

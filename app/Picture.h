#pragma once
#include <QSvgRenderer>
#include <QWidget>

// A picture of the window: one SVG from the program's resources, scaled to the widget
// with its proportions kept and centred.
class Picture : public QWidget {
public:
    Picture(const QString& resource, QWidget* parent);
    const QString& resource() const { return FResource; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FResource;
    QSvgRenderer FRenderer;
};

#pragma once
#include <QWidget>

#include <memory>

class PictureDrawing;

// A picture of the window: one of the program's pictures, scaled to the widget with its
// proportions kept and centred. Drawn from its SVG where Qt Svg is there; from a PNG
// rendered of it at build time where it is not (the Windows build).
class Picture : public QWidget {
public:
    Picture(const QString& resource, QWidget* parent);
    ~Picture() override;
    const QString& resource() const { return FResource; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FResource;
    std::unique_ptr<PictureDrawing> FDrawing;
};

// The resource of the picture named by the SVG's name ("logo.svg"), as this build holds it.
QString pictureResource(const QString& svgName);

#pragma once
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

// What draws one picture: its SVG, or the PNG made of it where this build has no Qt Svg.
// One of PictureDrawingSvg.cpp and PictureDrawingPng.cpp is built.
class PictureDrawing {
public:
    explicit PictureDrawing(const QString& resource);
    ~PictureDrawing();
    QSizeF naturalSize() const;
    void draw(QPainter& painter, const QRectF& where);

private:
    struct Source;
    std::unique_ptr<Source> FSource;
};

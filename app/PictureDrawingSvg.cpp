#include "Picture.h"
#include "PictureDrawing.h"

#include <QSvgRenderer>

struct PictureDrawing::Source {
    QSvgRenderer renderer;
};

PictureDrawing::PictureDrawing(const QString& resource) : FSource(std::make_unique<Source>())
{
    FSource->renderer.load(resource);
}

PictureDrawing::~PictureDrawing() = default;

QSizeF PictureDrawing::naturalSize() const { return FSource->renderer.defaultSize(); }

void PictureDrawing::draw(QPainter& painter, const QRectF& where) { FSource->renderer.render(&painter, where); }

QString pictureResource(const QString& svgName) { return ":/pictures/" + svgName; }

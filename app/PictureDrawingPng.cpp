#include "Picture.h"
#include "PictureDrawing.h"

#include <QImage>
#include <QPainter>

namespace {
// The PNGs are rendered this many times the SVG's own size, so that they stay sharp
// where the window shows a picture larger than that.
constexpr qreal renderedScale = 4;
} // namespace

struct PictureDrawing::Source {
    QImage image;
};

PictureDrawing::PictureDrawing(const QString& resource) : FSource(std::make_unique<Source>())
{
    FSource->image.load(resource);
}

PictureDrawing::~PictureDrawing() = default;

QSizeF PictureDrawing::naturalSize() const { return QSizeF(FSource->image.size()) / renderedScale; }

void PictureDrawing::draw(QPainter& painter, const QRectF& where) { painter.drawImage(where, FSource->image); }

QString pictureResource(const QString& svgName)
{
    QString name = svgName;
    name.replace(QLatin1String(".svg"), QLatin1String(".png"));
    return ":/pictures/" + name;
}

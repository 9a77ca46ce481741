#include "Picture.h"
#include "PictureDrawing.h"

#include <QPainter>

Picture::Picture(const QString& resource, QWidget* parent)
    : QWidget(parent), FResource(resource), FDrawing(std::make_unique<PictureDrawing>(resource))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

Picture::~Picture() = default;

void Picture::paintEvent(QPaintEvent*)
{
    QSizeF size = FDrawing->naturalSize();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    FDrawing->draw(painter, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

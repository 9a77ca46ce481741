#include "Picture.h"

#include <QPainter>

Picture::Picture(const QString& resource, QWidget* parent) : QWidget(parent), FResource(resource), FRenderer(resource)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Picture::paintEvent(QPaintEvent*)
{
    QSizeF size = FRenderer.defaultSize();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FRenderer.render(&painter, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

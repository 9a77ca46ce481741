#include "BusyIndicator.h"

#include <QPainter>

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent)
{
    FTurn.setInterval(50);
    connect(&FTurn, &QTimer::timeout, this, [this] {
        FAngle = (FAngle + 30) % 360;
        update();
    });
}

void BusyIndicator::start() { FTurn.start(); }
void BusyIndicator::stop() { FTurn.stop(); }

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 4;
    const QRectF ring((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(QColor("#d8e6f3"), 3));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor("#0080ff"), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, -FAngle * 16, 100 * 16);
}

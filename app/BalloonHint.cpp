#include "BalloonHint.h"

#include "Picture.h"

#include <QGridLayout>
#include <QLabel>

BalloonHint::BalloonHint(QWidget* owner)
    : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint), FTitle(new QLabel(this)), FDescription(new QLabel(this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setStyleSheet("BalloonHint { background: #ffffe1; border: 1px solid #767676; border-radius: 4px; }");
    QFont bold = FTitle->font();
    bold.setBold(true);
    FTitle->setFont(bold);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 10, 8);
    grid->addWidget(FTitle, 0, 1);
    grid->addWidget(FDescription, 1, 1);
    FHide.setSingleShot(true);
    connect(&FHide, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonHint::showHint(QWidget* control, const QString& title, const QString& description, const QString& picture,
                           int hideAfterMs)
{
    delete FPicture;
    FPicture = new Picture(picture, this);
    FPicture->setFixedSize(32, 32);
    static_cast<QGridLayout*>(layout())->addWidget(FPicture, 0, 0, 2, 1, Qt::AlignTop);
    FTitle->setText(title);
    FDescription->setText(description);
    adjustSize();
    move(control->mapToGlobal(QPoint(control->width() / 2 - 16, control->height())));
    show();
    FHide.start(hideAfterMs);
}

QString BalloonHint::title() const { return FTitle->text(); }
QString BalloonHint::description() const { return FDescription->text(); }

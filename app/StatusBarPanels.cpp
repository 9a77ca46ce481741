/*
 * Lays out two status panels in a row: a fixed, sunken 120-pixel label and a raised markup label
 * that stretches over the rest. Text is reached by index, where 0 is panel 0 and any other value
 * is panel 1. The frame filters both labels' events and turns a left-button release on either into
 * panelClick.
 */
#include "StatusBarPanels.h"

#include "MarkupLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

StatusBarPanels::StatusBarPanels(QWidget* parent)
    : QFrame(parent), FPanel0(new QLabel(this)), FPanel1(new MarkupLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
    FPanel0->setFixedWidth(120);
    FPanel0->setAlignment(Qt::AlignCenter);
    FPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FPanel1->setAlignment(Qt::AlignCenter);
    FPanel1->setCursor(Qt::PointingHandCursor);
    FPanel1->setAutoFillBackground(true);
    row->addWidget(FPanel0);
    row->addWidget(FPanel1, 1);
    FPanel0->installEventFilter(this);
    FPanel1->installEventFilter(this);
    // This call gives panel 1 its frame and palette; without it panel 1 has neither.
    setPanel1Dark(false);
}

QString StatusBarPanels::panelText(int index) const { return index == 0 ? FPanel0->text() : FPanel1->markup(); }

void StatusBarPanels::setPanelText(int index, const QString& text)
{
    if (index == 0)
        FPanel0->setText(text);
    else
        FPanel1->setMarkup(text);
}

void StatusBarPanels::setPanel1Dark(bool dark)
{
    FDark = dark;
    FPanel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FPanel1->setLineWidth(2);
    QPalette look = palette();
    // The light colours come from the frame's own palette, not panel 1's, so turning dark off
    // restores the button colours.
    look.setColor(QPalette::Window, dark ? QColor("#202020") : palette().color(QPalette::Button));
    look.setColor(QPalette::WindowText, dark ? QColor(Qt::white) : palette().color(QPalette::ButtonText));
    FPanel1->setPalette(look);
}

bool StatusBarPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit panelClick(watched == FPanel0 ? 0 : 1);
    // The event is passed on, so the labels still handle the release themselves.
    return QFrame::eventFilter(watched, event);
}

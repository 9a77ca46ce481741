#include "MarkupLabel.h"

#include "MarkupText.h"

MarkupLabel::MarkupLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    FBlink.setInterval(500);
    connect(&FBlink, &QTimer::timeout, this, [this] {
        FBlinkOn = !FBlinkOn;
        render();
    });
}

void MarkupLabel::setMarkup(const QString& markup)
{
    FMarkup = markup;
    FBlinkOn = true;
    if (markupBlinks(markup))
        FBlink.start();
    else
        FBlink.stop();
    render();
}

void MarkupLabel::render() { setText(markupToRichText(FMarkup, FBlinkOn)); }

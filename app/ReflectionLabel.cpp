/*
 * Paints a markup title and, below it, a mirrored and fading copy of the part above the first
 * line's baseline. setMarkup stores the text and schedules a repaint. Each paintEvent lays the
 * text out afresh from FMarkup and the widget's font.
 */
#include "ReflectionLabel.h"

#include "MarkupText.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>

ReflectionLabel::ReflectionLabel(QWidget* parent) : QWidget(parent) {}

void ReflectionLabel::setMarkup(const QString& markup)
{
    FMarkup = markup;
    update();
}

void ReflectionLabel::paintEvent(QPaintEvent*)
{
    QTextDocument text;
    text.setDocumentMargin(0);
    text.setDefaultFont(font());
    text.setHtml(markupToRichText(FMarkup));
    const QSizeF size = text.size();

    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter onImage(&image);
        onImage.setRenderHint(QPainter::Antialiasing);
        text.drawContents(&onImage);
    }
    // Glyphs stand on the baseline; the reflection is what lies above it, upside down
    // below it, fading out downwards.
    const QTextLine firstLine = text.firstBlock().layout()->lineAt(0);
    // The document margin is zero, so a first line with y 0 and ascent 14.6 gives a baseline of
    // 15, and the reflection is drawn from row 15.
    const int baseline = qRound(firstLine.y() + firstLine.ascent());
    QImage reflection = image.copy(0, 0, image.width(), baseline).mirrored(false, true);
    {
        QPainter fade(&reflection);
        fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // Alpha fades from 110 to 0 over the top 60% of the reflection's height, and DestinationIn
        // scales the copy by it, so rows past that point end up transparent.
        QLinearGradient alpha(0, 0, 0, baseline * 0.6);
        alpha.setColorAt(0, QColor(0, 0, 0, 110));
        alpha.setColorAt(1, QColor(0, 0, 0, 0));
        fade.fillRect(reflection.rect(), alpha);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
    painter.drawImage(0, baseline, reflection);
}

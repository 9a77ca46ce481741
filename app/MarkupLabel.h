#pragma once
#include <QLabel>
#include <QTimer>

// A label that shows a markup text (see MarkupText.h) and blinks its blink parts.
class MarkupLabel : public QLabel {
    Q_OBJECT
public:
    explicit MarkupLabel(QWidget* parent = nullptr);

    // The text as it was set, tags and all.
    const QString& markup() const { return FMarkup; }
    void setMarkup(const QString& markup);

private:
    void render();

    QString FMarkup;
    bool FBlinkOn = true;
    QTimer FBlink;
};

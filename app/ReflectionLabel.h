#pragma once
#include <QWidget>

// A markup title with a mirrored, fading reflection below it.
class ReflectionLabel : public QWidget {
public:
    explicit ReflectionLabel(QWidget* parent);
    const QString& markup() const { return FMarkup; }
    void setMarkup(const QString& markup);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FMarkup;
};

#pragma once
#include <QFrame>
#include <QTimer>

class QLabel;
class Picture;

// A balloon with a picture, a bold title and a text, shown under a control and hidden
// by itself after a while.
class BalloonHint : public QFrame {
public:
    explicit BalloonHint(QWidget* owner);

    void showHint(QWidget* control, const QString& title, const QString& description, const QString& picture,
                  int hideAfterMs);
    QString title() const;
    QString description() const;

private:
    QLabel* FTitle;
    QLabel* FDescription;
    Picture* FPicture = nullptr;
    QTimer FHide;
};

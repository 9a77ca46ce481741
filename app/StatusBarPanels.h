#pragma once
#include <QFrame>

class QLabel;
class MarkupLabel;

// The window's status bar: panel 0, plain text 120 pixels wide, and panel 1, a button-like
// panel whose text may carry markup. A click on either is reported with its index.
class StatusBarPanels : public QFrame {
    Q_OBJECT
public:
    explicit StatusBarPanels(QWidget* parent);

    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    // The dark look of panel 1, for the offer of an update.
    void setPanel1Dark(bool dark);
    bool panel1Dark() const { return FDark; }

signals:
    void panelClick(int panelIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* FPanel0;
    MarkupLabel* FPanel1;
    bool FDark = false;
};

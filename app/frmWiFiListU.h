#pragma once
#include "QsFormSR.h"
#include "QtFormWindow.h"

#include <QWidget>

class BusyIndicator;
class TForm1;
class QLabel;
class QTreeWidget;

// The Wi-Fi module list window: made hidden at start, shown by a module search. Its
// settings store keeps its placement and shares the main window's settings key.
class TfrmWiFiList : public QWidget {
public:
    TfrmWiFiList(const std::string& programPath, TForm1& Form1);
    ~TfrmWiFiList() override;

    // Marks the row of the module whose link is up.
    void ZaznaczIP();
    // Clears every row's mark.
    void DeselectAllIp();
    // The user picks a module: its link is set up in place of the current one.
    void ListView1DblClick();

    // Row pictures.
    static constexpr int NotConnected = 0;
    static constexpr int Connected = 1;
    static int RowPicture(const QTreeWidget* list, int row);

    QtFormWindow Form;
    TQsFormSR QsFormSR1;
    QLabel* Label1;
    BusyIndicator* pbar;
    QTreeWidget* ListView1;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void FormHide();
    void SetRowPicture(int row, int picture);

    TForm1& FForm1;
};

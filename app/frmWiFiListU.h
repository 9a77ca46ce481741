#pragma once
#include "QsFormSR.h"
#include "QtFormWindow.h"

#include <QWidget>

// The Wi-Fi module list window: made hidden at start, shown by a module search. Its
// settings store keeps its placement and shares the main window's settings key.
class TfrmWiFiList : public QWidget {
public:
    explicit TfrmWiFiList(const std::string& programPath);
    ~TfrmWiFiList() override;

    QtFormWindow Form;
    TQsFormSR QsFormSR1;

protected:
    void showEvent(QShowEvent* event) override;
};

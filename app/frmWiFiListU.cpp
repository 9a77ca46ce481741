#include "frmWiFiListU.h"

#include <QShowEvent>

TfrmWiFiList::TfrmWiFiList(const std::string& programPath)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Form(*this), QsFormSR1(Form, programPath)
{
    setObjectName("frmWiFiList");
    setWindowTitle("WIFI List");
    setFixedWidth(450);
    setMinimumHeight(230);
    resize(450, 230);
    QsFormSR1.Loaded();
}

TfrmWiFiList::~TfrmWiFiList()
{
    if (Form.OnDestroy)
        Form.OnDestroy(&Form);
}

void TfrmWiFiList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous() && Form.OnShow)
        Form.OnShow(&Form);
}

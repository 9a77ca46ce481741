#include "frmWiFiListU.h"

#include "BusyIndicator.h"
#include "QsBootLoad.h"
#include "TrimText.h"
#include "Unit1.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

QIcon rowIcon(int picture)
{
    return QIcon(picture == TfrmWiFiList::Connected ? ":/pictures/row_connected.svg" : ":/pictures/row_idle.svg");
}

} // namespace

TfrmWiFiList::TfrmWiFiList(const std::string& programPath, TForm1& Form1)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Form(*this), QsFormSR1(Form, programPath), FForm1(Form1)
{
    setObjectName("frmWiFiList");
    setWindowTitle("WIFI List");
    setFixedWidth(450);
    setMinimumHeight(230);
    resize(450, 230);

    Label1 = new QLabel("WiFi searching", this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont big = Label1->font();
    big.setPixelSize(37);
    Label1->setFont(big);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, QColor("#0080ff"));
    Label1->setPalette(palette);
    pbar = new BusyIndicator(this);
    pbar->setObjectName("pbar");
    pbar->hide();
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setHeaderLabels({"", "IP address", "Port", "Name", "Baud"});
    // The style's minimum section width is wider than the picture column, and a stretched
    // last column keeps the default width: either pushes "Baud" out of the window.
    ListView1->header()->setMinimumSectionSize(22);
    ListView1->setColumnWidth(0, 22);
    ListView1->setColumnWidth(1, 120);
    ListView1->setColumnWidth(2, 60);
    ListView1->setColumnWidth(3, 154);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(4, QHeaderView::Stretch);
    // Grid lines; a style sheet that draws items must also draw the selection, or the
    // selected row's text is white on white.
    ListView1->setStyleSheet("QTreeView::item { border: 1px solid #d0d0d0; }"
                             "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
    ListView1->hide();
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });

    Form.OnShow = [this](FormWindow*) { FormShow(); };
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

void TfrmWiFiList::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}

void TfrmWiFiList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Label1->setGeometry(0, 0, width(), height());
    pbar->setGeometry(width() / 2 - 20, height() - 56, 40, 40);
    ListView1->setGeometry(0, 0, width(), height());
}

void TfrmWiFiList::FormShow() { QsFormSR1.RestorePos(); }

void TfrmWiFiList::FormHide() { QsFormSR1.SavePos(); }

void TfrmWiFiList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    FForm1.activateWindow();
    FForm1.setFocus();
    hide();
}

int TfrmWiFiList::RowPicture(const QTreeWidget* list, int row)
{
    return list->topLevelItem(row)->data(0, Qt::UserRole).toInt();
}

void TfrmWiFiList::SetRowPicture(int row, int picture)
{
    QTreeWidgetItem* item = ListView1->topLevelItem(row);
    item->setData(0, Qt::UserRole, picture);
    item->setIcon(0, rowIcon(picture));
}

void TfrmWiFiList::DeselectAllIp()
{
    ListView1->show();
    for (int row = 0; row < ListView1->topLevelItemCount(); ++row)
        SetRowPicture(row, NotConnected);
}

void TfrmWiFiList::ZaznaczIP()
{
    const QString ip = QString::fromStdString(FForm1.QsBootload1.RemoteIP());
    for (int row = 0; row < ListView1->topLevelItemCount(); ++row) {
        if (ListView1->topLevelItem(row)->text(1) == ip) {
            SetRowPicture(row, Connected);
            return;
        }
    }
}

void TfrmWiFiList::ListView1DblClick()
{
    QTreeWidgetItem* selected = ListView1->currentItem();
    if (ListView1->topLevelItemCount() == 0 || !selected || !selected->isSelected())
        return;
    // Read the row first: setting the link down lets a waiting search result refill the list.
    const std::string ip = selected->text(1).toStdString();
    const std::string port = selected->text(2).toStdString();
    DeselectAllIp();
    FForm1.QsBootload1.SetWiFiActive(false);
    const std::string ipPort = ip + ":" + port;
    FForm1.edIP->setToolTip(QString::fromStdString(ipPort));
    const auto colon = ipPort.find(':');
    FForm1.edIP->setText(QString::fromStdString(TrimText(ipPort.substr(0, colon))));
    FForm1.edPort->setText(QString::fromStdString(TrimText(ipPort.substr(colon + 1))));
    QsFormSR1.SaveRegINI("wifi_ip_port", ipPort);
    QsFormSR1.SaveRegINI("wifi_name", FForm1.edIP->text().toStdString());
    FForm1.QsBootload1.SetRemoteIP(ip);
    FForm1.QsBootload1.SetRemotePort(port);
    FForm1.QsBootload1.SetWiFiActive(true);
}

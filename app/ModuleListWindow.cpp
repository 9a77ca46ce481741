#include "ModuleListWindow.h"

#include "BridgeController.h"
#include "BusyIndicator.h"
#include "MainWindow.h"
#include "Picture.h"
#include "ProgramSettings.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

QIcon rowIcon(int picture)
{
    return QIcon(pictureResource(picture == ModuleListWindow::Connected ? "row_connected.svg" : "row_idle.svg"));
}

} // namespace

ModuleListWindow::ModuleListWindow(const std::string& programPath, MainWindow& owner)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FPlacement(*this), FSettingsStore(FPlacement, programPath), FMainWindow(owner)
{
    setObjectName("frmWiFiList");
    setWindowTitle("WIFI List");
    setFixedWidth(450);
    setMinimumHeight(230);
    resize(450, 230);

    FStateLabel = new QLabel("WiFi searching", this);
    FStateLabel->setObjectName("Label1");
    FStateLabel->setAlignment(Qt::AlignCenter);
    FStateLabel->setWordWrap(true);
    QFont big = FStateLabel->font();
    big.setPixelSize(37);
    FStateLabel->setFont(big);
    QPalette palette = FStateLabel->palette();
    palette.setColor(QPalette::WindowText, QColor("#0080ff"));
    FStateLabel->setPalette(palette);
    FSearchBusy = new BusyIndicator(this);
    FSearchBusy->setObjectName("pbar");
    FSearchBusy->hide();
    FModuleTable = new QTreeWidget(this);
    FModuleTable->setObjectName("ListView1");
    FModuleTable->setRootIsDecorated(false);
    FModuleTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FModuleTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FModuleTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FModuleTable->setHeaderLabels({"", "IP address", "Port", "Name", "Baud"});
    // The style's minimum section width is wider than the picture column, and a stretched
    // last column keeps the default width: either pushes "Baud" out of the window.
    FModuleTable->header()->setMinimumSectionSize(22);
    FModuleTable->setColumnWidth(0, 22);
    FModuleTable->setColumnWidth(1, 120);
    FModuleTable->setColumnWidth(2, 60);
    FModuleTable->setColumnWidth(3, 154);
    FModuleTable->header()->setStretchLastSection(false);
    FModuleTable->header()->setSectionResizeMode(4, QHeaderView::Stretch);
    // Grid lines; a style sheet that draws items must also draw the selection, or the
    // selected row's text is white on white.
    FModuleTable->setStyleSheet(
        "QTreeView::item { border: 1px solid #d0d0d0; }"
        "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
    FModuleTable->hide();
    connect(FModuleTable, &QTreeWidget::itemDoubleClicked, this, [this] { moduleRowDoubleClick(); });

    FSettingsStore.loaded();
}

ModuleListWindow::~ModuleListWindow()
{
    FSettingsStore.windowDestroyed();
}

void ModuleListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous()) {
        FSettingsStore.windowShown();
        shown();
    }
}

void ModuleListWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        hidden();
}

void ModuleListWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FStateLabel->setGeometry(0, 0, width(), height());
    FSearchBusy->setGeometry(width() / 2 - 20, height() - 56, 40, 40);
    FModuleTable->setGeometry(0, 0, width(), height());
}

void ModuleListWindow::shown() { FSettingsStore.restorePos(); }

void ModuleListWindow::hidden() { FSettingsStore.savePos(); }

void ModuleListWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    FMainWindow.activateWindow();
    FMainWindow.setFocus();
    hide();
}

int ModuleListWindow::rowPicture(const QTreeWidget* list, int row)
{
    return list->topLevelItem(row)->data(0, Qt::UserRole).toInt();
}

void ModuleListWindow::setRowPicture(int row, int picture)
{
    QTreeWidgetItem* item = FModuleTable->topLevelItem(row);
    item->setData(0, Qt::UserRole, picture);
    item->setIcon(0, rowIcon(picture));
}

void ModuleListWindow::unmarkAllModules()
{
    FModuleTable->show();
    for (int row = 0; row < FModuleTable->topLevelItemCount(); ++row)
        setRowPicture(row, NotConnected);
}

void ModuleListWindow::markLinkedModule()
{
    const QString ip = QString::fromStdString(FMainWindow.bridge().remoteIp());
    for (int row = 0; row < FModuleTable->topLevelItemCount(); ++row) {
        if (FModuleTable->topLevelItem(row)->text(1) == ip) {
            setRowPicture(row, Connected);
            break;
        }
    }
    FModuleTable->show();
}

void ModuleListWindow::moduleRowDoubleClick()
{
    QTreeWidgetItem* selected = FModuleTable->currentItem();
    if (FModuleTable->topLevelItemCount() == 0 || !selected || !selected->isSelected())
        return;
    // Read the row before anything below can change the list.
    const std::string ip = selected->text(1).toStdString();
    const std::string port = selected->text(2).toStdString();
    unmarkAllModules();
    FMainWindow.bridge().setWifiActive(false);
    const std::string ipPort = ip + ":" + port;
    const std::string shownIp = FMainWindow.showRemoteModule(ipPort);
    FSettingsStore.write(ProgramSettings::ModuleIpPort, ipPort);
    FSettingsStore.write(ProgramSettings::ModuleName, shownIp);
    FMainWindow.bridge().setRemoteIp(ip);
    FMainWindow.bridge().setRemotePort(port);
    FMainWindow.bridge().setWifiActive(true);
}

void ModuleListWindow::setStateColour(const QColor& colour)
{
    QPalette palette = FStateLabel->palette();
    palette.setColor(QPalette::WindowText, colour);
    FStateLabel->setPalette(palette);
}

void ModuleListWindow::showSearching()
{
    FSearchBusy->show();
    FSearchBusy->start();
    FModuleTable->hide();
    FModuleTable->setGeometry(rect());
    setStateColour(QColor("#0080ff"));
    FStateLabel->setText("WiFi searching\r\nwait...");
    show();
    raise();
}

void ModuleListWindow::showModules(const std::vector<ModuleListItem>& modules, size_t count,
                                   const std::optional<std::string>& linkedIp)
{
    FModuleTable->clear();
    for (size_t i = 0; i < count && i < modules.size(); ++i) {
        const ModuleListItem& item = modules[i];
        auto* row = new QTreeWidgetItem(FModuleTable,
                                        {"", QString::fromStdString(item.ip), QString::fromStdString(item.port),
                                         QString::fromStdString(item.name), QString::fromStdString(item.baudRate)});
        row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        // The module kind has no column: kept with the row as the list's last text.
        row->setData(4, Qt::UserRole, item.isEsp ? "*" : "");
        const bool linked = linkedIp && *linkedIp == item.ip;
        row->setData(0, Qt::UserRole, linked ? Connected : NotConnected);
        row->setIcon(0, rowIcon(linked ? Connected : NotConnected));
    }
    FModuleTable->show();
}

void ModuleListWindow::showNotFound()
{
    setStateColour(Qt::red);
    // A lone carriage return does not break a label's line.
    FStateLabel->setText("WiFi\nNot found !");
}

void ModuleListWindow::stopSearchBusy()
{
    FSearchBusy->stop();
    FSearchBusy->hide();
}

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
      placement(*this), settingsStore(placement, programPath), mainWindow(owner)
{
    setObjectName("frmWiFiList");
    setWindowTitle("WIFI List");
    setFixedWidth(450);
    setMinimumHeight(230);
    resize(450, 230);

    stateLabel = new QLabel("WiFi searching", this);
    stateLabel->setObjectName("Label1");
    stateLabel->setAlignment(Qt::AlignCenter);
    stateLabel->setWordWrap(true);
    QFont big = stateLabel->font();
    big.setPixelSize(37);
    stateLabel->setFont(big);
    QPalette palette = stateLabel->palette();
    palette.setColor(QPalette::WindowText, QColor("#0080ff"));
    stateLabel->setPalette(palette);
    searchBusy = new BusyIndicator(this);
    searchBusy->setObjectName("pbar");
    searchBusy->hide();
    moduleTable = new QTreeWidget(this);
    moduleTable->setObjectName("ListView1");
    moduleTable->setRootIsDecorated(false);
    moduleTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    moduleTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    moduleTable->setSelectionMode(QAbstractItemView::SingleSelection);
    moduleTable->setHeaderLabels({"", "IP address", "Port", "Name", "Baud"});
    // The style's minimum section width is wider than the picture column, and a stretched
    // last column keeps the default width: either pushes "Baud" out of the window.
    moduleTable->header()->setMinimumSectionSize(22);
    moduleTable->setColumnWidth(0, 22);
    moduleTable->setColumnWidth(1, 120);
    moduleTable->setColumnWidth(2, 60);
    moduleTable->setColumnWidth(3, 154);
    moduleTable->header()->setStretchLastSection(false);
    moduleTable->header()->setSectionResizeMode(4, QHeaderView::Stretch);
    // Grid lines; a style sheet that draws items must also draw the selection, or the
    // selected row's text is white on white.
    moduleTable->setStyleSheet(
        "QTreeView::item { border: 1px solid #d0d0d0; }"
        "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
    moduleTable->hide();
    connect(moduleTable, &QTreeWidget::itemDoubleClicked, this, [this] { moduleRowDoubleClick(); });

    placement.OnShow = [this](FormWindow*) { shown(); };
    settingsStore.Loaded();
}

ModuleListWindow::~ModuleListWindow()
{
    if (placement.OnDestroy)
        placement.OnDestroy(&placement);
}

void ModuleListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous() && placement.OnShow)
        placement.OnShow(&placement);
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
    stateLabel->setGeometry(0, 0, width(), height());
    searchBusy->setGeometry(width() / 2 - 20, height() - 56, 40, 40);
    moduleTable->setGeometry(0, 0, width(), height());
}

void ModuleListWindow::shown() { settingsStore.RestorePos(); }

void ModuleListWindow::hidden() { settingsStore.SavePos(); }

void ModuleListWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    mainWindow.activateWindow();
    mainWindow.setFocus();
    hide();
}

int ModuleListWindow::rowPicture(const QTreeWidget* list, int row)
{
    return list->topLevelItem(row)->data(0, Qt::UserRole).toInt();
}

void ModuleListWindow::setRowPicture(int row, int picture)
{
    QTreeWidgetItem* item = moduleTable->topLevelItem(row);
    item->setData(0, Qt::UserRole, picture);
    item->setIcon(0, rowIcon(picture));
}

void ModuleListWindow::unmarkAllModules()
{
    moduleTable->show();
    for (int row = 0; row < moduleTable->topLevelItemCount(); ++row)
        setRowPicture(row, NotConnected);
}

void ModuleListWindow::markLinkedModule()
{
    const QString ip = QString::fromStdString(mainWindow.bridge().RemoteIP());
    for (int row = 0; row < moduleTable->topLevelItemCount(); ++row) {
        if (moduleTable->topLevelItem(row)->text(1) == ip) {
            setRowPicture(row, Connected);
            break;
        }
    }
    moduleTable->show();
}

void ModuleListWindow::moduleRowDoubleClick()
{
    QTreeWidgetItem* selected = moduleTable->currentItem();
    if (moduleTable->topLevelItemCount() == 0 || !selected || !selected->isSelected())
        return;
    // Read the row before anything below can change the list.
    const std::string ip = selected->text(1).toStdString();
    const std::string port = selected->text(2).toStdString();
    unmarkAllModules();
    mainWindow.bridge().SetWiFiActive(false);
    const std::string ipPort = ip + ":" + port;
    const std::string shownIp = mainWindow.showRemoteModule(ipPort);
    settingsStore.Write(ProgramSettings::ModuleIpPort, ipPort);
    settingsStore.Write(ProgramSettings::ModuleName, shownIp);
    mainWindow.bridge().SetRemoteIP(ip);
    mainWindow.bridge().SetRemotePort(port);
    mainWindow.bridge().SetWiFiActive(true);
}

void ModuleListWindow::setStateColour(const QColor& colour)
{
    QPalette palette = stateLabel->palette();
    palette.setColor(QPalette::WindowText, colour);
    stateLabel->setPalette(palette);
}

void ModuleListWindow::showSearching()
{
    searchBusy->show();
    searchBusy->start();
    moduleTable->hide();
    moduleTable->setGeometry(rect());
    setStateColour(QColor("#0080ff"));
    stateLabel->setText("WiFi searching\r\nwait...");
    show();
    raise();
}

void ModuleListWindow::showModules(const std::vector<ModuleListItem>& modules, size_t count,
                                   const std::optional<std::string>& linkedIp)
{
    moduleTable->clear();
    for (size_t i = 0; i < count && i < modules.size(); ++i) {
        const ModuleListItem& item = modules[i];
        auto* row = new QTreeWidgetItem(moduleTable,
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
    moduleTable->show();
}

void ModuleListWindow::showNotFound()
{
    setStateColour(Qt::red);
    // A lone carriage return does not break a label's line.
    stateLabel->setText("WiFi\nNot found !");
}

void ModuleListWindow::stopSearchBusy()
{
    searchBusy->stop();
    searchBusy->hide();
}

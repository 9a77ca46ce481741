#pragma once
#include "QtFormWindow.h"
#include "SettingsStore.h"
#include "WifiTypes.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class BusyIndicator;
class MainWindow;
class QLabel;
class QTreeWidget;

// The Wi-Fi module list window: made hidden at start, shown by a module search. Its
// settings store keeps its placement and shares the main window's settings key.
class ModuleListWindow : public QWidget {
public:
    ModuleListWindow(const std::string& programPath, MainWindow& owner);
    ~ModuleListWindow() override;

    // A search has started: the window comes up saying so, its list hidden.
    void showSearching();
    // The first count modules found, the one at linkedIp (when a link is up) marked.
    void showModules(const std::vector<ModuleListItem>& modules, size_t count, const std::optional<std::string>& linkedIp);
    void showNotFound();
    // The search gave up waiting.
    void stopSearchBusy();
    // Marks the row of the module whose link is up, and shows the list.
    void markLinkedModule();
    // Clears every row's mark.
    void unmarkAllModules();
    // The user picks a module: its link is set up in place of the current one.
    void moduleRowDoubleClick();

    // Row pictures.
    static constexpr int NotConnected = 0;
    static constexpr int Connected = 1;
    static int rowPicture(const QTreeWidget* list, int row);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void shown();
    void hidden();
    void setRowPicture(int row, int picture);
    void setStateColour(const QColor& colour);

    QtFormWindow FPlacement;
    SettingsStore FSettingsStore;
    QLabel* FStateLabel;
    BusyIndicator* FSearchBusy;
    QTreeWidget* FModuleTable;
    MainWindow& FMainWindow;
};

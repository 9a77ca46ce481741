#pragma once
#include <QWidget>

// The Info page: the program's name, version, what it does and the maker's site.
class InfoPage : public QWidget {
    Q_OBJECT
public:
    explicit InfoPage(QWidget* parent = nullptr);
};

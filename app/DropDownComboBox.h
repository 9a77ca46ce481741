#pragma once
#include <QComboBox>

// A drop-down box that says when its list is about to open, so the list can be filled fresh.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    void aboutToDropDown();
};

#pragma once
#include <QComboBox>

#include <functional>

// A drop-down box that tells its owner when its list is about to open, so the list can be
// filled fresh.
class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;

    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

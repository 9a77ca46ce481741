#include "DropDownComboBox.h"

void DropDownComboBox::showPopup()
{
    emit aboutToDropDown();
    QComboBox::showPopup();
}

#include "InfoPage.h"

#include "MakerSite.h"
#include "VersionText.h"
#include "WidgetHelpers.h"

#include <QLabel>

InfoPage::InfoPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("AdvTabSheet5");
    picture(this, nullptr, "logo.svg", {24, 24, 120, 120});
    auto* name = label(this, "lbInfoName", "Qs Revevovaru RAR32", {170, 24, 420, 34});
    QFont big = name->font();
    big.setPointSize(18);
    big.setBold(true);
    name->setFont(big);
    setColour(name, QPalette::WindowText, QColor("#0080ff"));
    label(this, "lbInfoVersion", QString::fromStdString(getVersionText()), {170, 62, 420, 20});
    auto* about = label(this, "lbInfoAbout",
                        "Loads firmware into STM32 microcontrollers through the chip's ROM bootloader, "
                        "over a serial port or through a Wi-Fi-to-UART bridge module on the local network. "
                        "Intel HEX and raw images; GET, GET VERSION, GET ID, flash erase and GO from the "
                        "Terminal page.",
                        {170, 90, 420, 110});
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label(this, "lbInfoWeb", MakerSite::WebAddress, {170, 210, 420, 20});
}

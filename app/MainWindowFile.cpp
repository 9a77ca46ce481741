// The firmware file: the chooser, whose filter says how the file is read, and the folder
// shown above its name.
#include "MainWindow.h"
#include "PathText.h"
#include "ProgramSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

namespace {

// Each filter of the file chooser and the kind of file it reads, in the order offered.
struct FileFilter {
    const char* name;
    const char* patterns;
    ImageKind kind;
};
const FileFilter FileFilters[] = {
    {"( VOR Files *.hex)", "(*.hex)", ImageKind::Hex},
    {"( VOR Files *.bin)", "(*.bin)", ImageKind::Bin},
    {"( ELF Files *.elf *.axf *.out)", "(*.elf *.axf *.out)", ImageKind::Elf},
    {"( S-record Files *.srec *.s19 *.s28 *.s37 *.mot)", "(*.srec *.s19 *.s28 *.s37 *.mot)", ImageKind::Srec},
};

} // namespace

void MainWindow::chooseFileButtonClick()
{
    QFileDialog dialog(this);
    dialog.setObjectName("OpenDialog1");
    // The same dialog on every desktop, so that the chosen filter is always known.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const std::string folder = FComponents.settingsStore.read(ProgramSettings::FirmwareFolder);
    dialog.setDirectory(folder.empty() ? QDir::homePath() : QString::fromStdString(folder));
    QStringList filters;
    for (const FileFilter& filter : FileFilters)
        filters << QString(filter.name) + " " + filter.patterns;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix("hex");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The filter decides how the file is read, not the file's extension.
    for (const FileFilter& filter : FileFilters)
        if (dialog.selectedNameFilter().startsWith(filter.name))
            firmwareKind = filter.kind;
    firmwarePath = dialog.selectedFiles().first().toStdString();
    FStartAddressBox->setVisible(firmwareKind == ImageKind::Bin);
    FFirmwareNameBox->setText(QString::fromStdString(extractFileName(firmwarePath)));
    FComponents.settingsStore.write(ProgramSettings::FirmwareFolder, extractFilePath(firmwarePath));
    FComponents.settingsStore.write(ProgramSettings::FirmwarePath, firmwarePath);
    const QFontMetrics metrics(FFirmwareFolderLabel->font());
    FFirmwareFolderLabel->setText(
        QString::fromStdString(minimizeName(extractFilePath(firmwarePath), 550, [&](const std::string& text) {
            return metrics.horizontalAdvance(QString::fromStdString(text));
        })));
    FFirmwareFolderLabel->show();
}

void MainWindow::showFirmwareFolder()
{
    // Shortened to the label's own width, so that no part of it is cut off unseen.
    const QFontMetrics metrics(FFirmwareFolderLabel->font());
    FFirmwareFolderLabel->setText(QString::fromStdString(
        minimizeName(extractFilePath(firmwarePath), FFirmwareFolderLabel->width(), [&](const std::string& text) {
            return metrics.horizontalAdvance(QString::fromStdString(text));
        })));
    FFirmwareFolderLabel->show();
}

#include "PackageInstaller.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Whether the installer's exit code says the user cancelled: pkexec's when the
// authentication was dismissed or refused; the Windows installer's own.
bool cancelledByUser(const QStringList& command, int exitCode)
{
#ifdef Q_OS_WIN
    return command.size() == 1 && exitCode == 1;
#else
    return QFileInfo(command.value(0)).fileName() == "pkexec" && exitCode == 126;
#endif
}

} // namespace

PackageInstaller::PackageInstaller(QObject* parent) : QObject(parent)
{
    connect(&FProcess, &QProcess::finished, this, &PackageInstaller::ended);
    connect(&FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit finished(Outcome::Failed, "The installer " + FCommand.value(0) + " could not be started: " +
                                               FProcess.errorString() + ". Nothing was changed.");
    });
}

QStringList PackageInstaller::commandFor(const QString& packagePath)
{
    const QString absolute = QFileInfo(packagePath).absoluteFilePath();
    const QString own = qEnvironmentVariable(InstallerVariable);
    if (!own.isEmpty())
        return {own, absolute};
#ifdef Q_OS_WIN
    // The downloaded installer itself; it replaces the files of the running program by
    // moving them aside first.
    return {absolute};
#else
    // --no-remove: an update that would take other packages away is not this program's to make.
    const QString pkexec = QStandardPaths::findExecutable("pkexec");
    if (!pkexec.isEmpty())
        return {pkexec, "apt-get", "install", "--yes", "--no-remove", absolute};
    return {"xdg-open", absolute};
#endif
}

void PackageInstaller::install(const QString& packagePath)
{
    FCommand = commandFor(packagePath);
    // No shell: the path is one argument whatever it holds.
    FProcess.start(FCommand.first(), FCommand.mid(1));
}

void PackageInstaller::ended(int exitCode, QProcess::ExitStatus status)
{
    const QString name = QFileInfo(FCommand.value(0)).fileName();
    if (status == QProcess::NormalExit && exitCode == 0) {
        if (name == "xdg-open")
            emit finished(Outcome::HandedToDesktop, "The package was handed to the desktop's software installer; "
                                                    "start the program again once it is installed.");
        else
            emit finished(Outcome::Installed, "The update is installed.");
        return;
    }
    if (status == QProcess::NormalExit && cancelledByUser(FCommand, exitCode)) {
        emit finished(Outcome::Failed, "The install was cancelled. Nothing was changed.");
        return;
    }
    emit finished(Outcome::Failed,
                  "The install failed (" + name +
                      (status == QProcess::NormalExit ? " ended with exit code " + QString::number(exitCode)
                                                      : QString(" crashed")) +
                      "). The program is as it was.");
}

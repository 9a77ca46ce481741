#include "PackageInstaller.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
// pkexec's exit code when the user dismissed the authentication or was refused it.
constexpr int authorizationRefused = 126;
}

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
    // --no-remove: an update that would take other packages away is not this program's to make.
    const QString pkexec = QStandardPaths::findExecutable("pkexec");
    if (!pkexec.isEmpty())
        return {pkexec, "apt-get", "install", "--yes", "--no-remove", absolute};
    return {"xdg-open", absolute};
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
    if (status == QProcess::NormalExit && name == "pkexec" && exitCode == authorizationRefused) {
        emit finished(Outcome::Failed, "The install was cancelled. Nothing was changed.");
        return;
    }
    emit finished(Outcome::Failed,
                  "The install failed (" + name +
                      (status == QProcess::NormalExit ? " ended with exit code " + QString::number(exitCode)
                                                      : QString(" crashed")) +
                      "). The program is as it was.");
}

#pragma once
#include <QObject>
#include <QProcess>
#include <QStringList>

// Hands a downloaded package to the system's package installer (on Windows: runs the
// downloaded installer) and says how it went.
class PackageInstaller : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Installed,       // the installer says it installed the package
        HandedToDesktop, // the desktop's software installer has it; its end is not known here
        Failed,          // refused, cancelled or failed: nothing changed
    };

    // Names a program run as "PROGRAM PACKAGE" instead of the system's installer
    // (for tests, and for systems with an installer of their own).
    static constexpr const char* InstallerVariable = "ROZEVUVIVUZUVEZ32_PACKAGE_INSTALLER";

    explicit PackageInstaller(QObject* parent = nullptr);
    // The command for the package: the variable's program, else pkexec apt-get, else
    // the desktop's opener; on Windows the downloaded installer itself.
    static QStringList commandFor(const QString& packagePath);
    void install(const QString& packagePath);

signals:
    void finished(PackageInstaller::Outcome outcome, const QString& text);

private:
    void ended(int exitCode, QProcess::ExitStatus status);

    QProcess FProcess;
    QStringList FCommand;
};

#pragma once
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers every modal dialog that an action of the test opens, as a user closing it would,
// and keeps what each showed: a message box's text, else the dialog's object name.
// inspect, when set, looks at each dialog first, and may answer it itself.
class ModalAnswerer {
public:
    ModalAnswerer()
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* box = qobject_cast<QMessageBox*>(dialog);
            seen << (box ? box->text() : dialog->objectName());
            // inspect may turn the event loop; this dialog is answered once.
            FTimer.stop();
            if (inspect)
                inspect(dialog);
            // inspect may have answered it already.
            if (dialog->isVisible())
                dialog->reject();
            FTimer.start();
        });
        FTimer.start();
    }

    QStringList seen;
    std::function<void(QDialog*)> inspect;

private:
    QTimer FTimer;
};

#include "modal_display.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

int RunModalDisplay(QDialog& dialog) {
    const bool wasShowModal = dialog.testAttribute(Qt::WA_ShowModal);
    dialog.setAttribute(Qt::WA_ShowModal, true);
    dialog.setResult(0);
    dialog.show();

    // Only the dialog's end, or the application's (which ends every loop), ends this one.
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QPointer<QDialog> guard(&dialog);
    loop.exec(QEventLoop::DialogExec);
    if (!guard) return QDialog::Rejected;

    dialog.setAttribute(Qt::WA_ShowModal, wasShowModal);
    return dialog.result();
}

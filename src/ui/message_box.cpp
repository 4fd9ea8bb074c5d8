#include "message_box.h"

#include "application.h"

#include <QMessageBox>

namespace {

MessagePresenter& Presenter() {
    static MessagePresenter presenter;
    return presenter;
}

void ShowRealBox(MessageKind kind, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption = ApplicationTitle();
    if (kind == MessageKind::Information) {
        icon = QMessageBox::Information;
        caption = "Informação";
    } else if (kind == MessageKind::Error) {
        icon = QMessageBox::Critical;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.exec();
}

}  // namespace

void ShowMessage(MessageKind kind, const QString& text) {
    if (Presenter())
        Presenter()(kind, text);
    else
        ShowRealBox(kind, text);
}

void SetMessagePresenter(MessagePresenter presenter) { Presenter() = std::move(presenter); }

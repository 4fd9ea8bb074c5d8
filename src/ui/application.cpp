#include "application.h"

#include "message_box.h"

#include <QWidget>

#include <memory>

namespace {

QString& Title() {
    static QString title;
    return title;
}

std::unique_ptr<QWidget>& TitleWindow() {
    static std::unique_ptr<QWidget> window;
    return window;
}

ErrorHandler& Handler() {
    static ErrorHandler handler;
    return handler;
}

}  // namespace

QString ApplicationTitle() { return Title(); }

void SetApplicationTitle(const QString& title) {
    Title() = title;
    if (!TitleWindow()) {
        TitleWindow() = std::make_unique<QWidget>();
        TitleWindow()->setAttribute(Qt::WA_DontShowOnScreen);
    }
    TitleWindow()->setWindowTitle(title);
    TitleWindow()->winId();  // the window exists on the desktop, never mapped
}

void SetApplicationErrorHandler(ErrorHandler handler) { Handler() = std::move(handler); }

void ReportApplicationError(const std::exception& error) {
    if (Handler())
        Handler()(error);
    else
        ShowMessage(MessageKind::Error, QString::fromStdString(error.what()));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication::~TApplication() { TitleWindow().reset(); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportApplicationError(error);
    }
    return false;
}

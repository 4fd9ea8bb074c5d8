#include "application.h"

#include "message_box.h"

#include <QWidget>

#include <utility>

namespace {

QString& Title() {
    static QString title;
    return title;
}

// Owned by the application object, which frees it: a window must never be destroyed by
// the exit handlers (exit() on a lost display runs them with the toolkit half gone).
QWidget*& TitleWindow() {
    static QWidget* window = nullptr;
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
        TitleWindow() = new QWidget;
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

TApplication::~TApplication() { delete std::exchange(TitleWindow(), nullptr); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportApplicationError(error);
    }
    return false;
}

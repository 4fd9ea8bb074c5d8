// The application object: its title (carried by a hidden top-level window of its own, as
// the running-instance check looks for it) and the hook through which every error that
// reaches the event loop goes to one handler.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

QString ApplicationTitle();
// Sets the title and the text of the application's hidden top-level window.
void SetApplicationTitle(const QString& title);

using ErrorHandler = std::function<void(const std::exception&)>;
// Where errors that escape an event handler go; until one is set, they are shown in an
// error box with their own text.
void SetApplicationErrorHandler(ErrorHandler handler);
// Passes an error to the current handler.
void ReportApplicationError(const std::exception& error);

// Runs f and hands any error it raises to the application's handler.
template <class F>
void RunGuarded(F&& f) {
    try {
        f();
    } catch (const std::exception& error) {
        ReportApplicationError(error);
    }
}

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    // Errors thrown while an event is handled end here instead of in the toolkit.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Builds the program's windows around a fake screen, hot key and window system, with the
// program's folder in a fresh temporary folder and message boxes answered by the test.
#pragma once

#include "forms/Unit1.h"
#include "forms/forms.h"
#include "ui/application.h"
#include "ui/message_box.h"
#include "fake_hot_key.h"
#include "fake_screen.h"
#include "fake_window_system.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "test_files.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>

// Gives `window` the focus (none with null). The offscreen platform has no window manager to
// move the focus: the application's own call does (deprecated since Qt 6.5 for programs, which
// should ask the desktop).
inline void GiveFocusTo(QWidget* window) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
    QCoreApplication::processEvents();
}

class MainWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        SetMessagePresenter([this](MessageKind, const QString& text) { messages << text; });
        Create();
    }

    void Create() {
        CreateForms({&screen, &hotKey, &windows, ProgramFolder(), ProgramFolder()});
    }

    void TearDown() override {
        FreeForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessagePresenter({});
    }

    std::string ProgramFolder() const { return dir.Path().string() + "/"; }
    // How many shot files the program folder holds.
    int ShotFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            count += entry.path().filename().string().starts_with("shot");
        return count;
    }

    FakeScreen screen{64, 48};
    FakeHotKey hotKey;
    FakeWindowSystem windows;
    TempDir dir;
    QStringList messages;
};

// Builds the program's windows around a fake screen and hot key, with the program's folder
// in a fresh temporary folder and message boxes answered by the test.
#pragma once

#include "app/Unit1.h"
#include "app/application.h"
#include "app/message_box.h"
#include "fake_hot_key.h"
#include "fake_screen.h"
#include "settings/Unit2.h"
#include "settings/Unit3.h"
#include "settings/Unit4.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

class MainWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        SetMessagePresenter([this](MessageKind, const QString& text) { messages << text; });
        SetApplicationErrorHandler([](const std::exception& error) {
            if (Form1) Form1->ApplicationEvents1Exception(error);
        });
        Create();
    }

    void Create() {
        new TForm3(ProgramFolder());
        new TForm1({&screen, &hotKey, ProgramFolder(), nullptr});
        if (!Form2) new TForm2();
        if (!Form4) new TForm4();
    }

    void TearDown() override {
        delete Form4;
        delete Form2;
        delete Form1;
        delete Form3;
        Form4 = nullptr;
        Form2 = nullptr;
        Form1 = nullptr;
        Form3 = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetApplicationErrorHandler({});
        SetMessagePresenter({});
    }

    std::string ProgramFolder() const { return dir.Path().string() + "/"; }

    FakeScreen screen{64, 48};
    FakeHotKey hotKey;
    TempDir dir;
    QStringList messages;
};

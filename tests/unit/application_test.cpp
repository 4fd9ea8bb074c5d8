#include "ui/application.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// exit() runs the exit handlers while the toolkit is partly gone already (this is how the
// program ends when its display server goes away). A window destroyed by them crashes in the
// toolkit's teardown, now or then, so none may be: the child ends with code 3 if one is.
void ExitWithTheTitleWindowWatched() {
    SetApplicationTitle("Orvik Pictavan exit check");
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowTitle() == "Orvik Pictavan exit check")
            QObject::connect(window, &QObject::destroyed, [] { ::_exit(3); });
    std::exit(0);
}

TEST(ApplicationDeathTest, ExitHandlersDestroyNoWindow) {
    EXPECT_EXIT(ExitWithTheTitleWindowWatched(), testing::ExitedWithCode(0), "");
}

}  // namespace

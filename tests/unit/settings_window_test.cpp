// The settings window with the whole program on a fake screen: the area pick from
// "&Recortar" and from shots in the pick-at-each-shot mode, the shot timer around a pick, and
// the timer's tick against the time window.
#include "main_window_fixture.h"

#include "core/geometry.h"
#include "forms/time_window.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace {

class FakeClock : public IClock {
public:
    std::pair<int, int> HourMinute() override { return {now.hour, now.minute}; }
    TimeOfDay now;
};

class SettingsWindowTest : public MainWindowTest {
public:
    // Runs `step` from the event loop, which by then is the loop of the modal display that the
    // caller starts next.
    static void Soon(std::function<void()> step) { QTimer::singleShot(0, qApp, std::move(step)); }

    void ClickAt(TPoint p) {
        screen.cursor = p;
        QTest::mouseClick(Form4->Image1, Qt::LeftButton);
    }
    // The two clicks of the pick that is about to open; `during` runs first, inside the pick.
    void PickSoon(TPoint first, TPoint second, std::function<void()> during = {}) {
        Soon([=, this] {
            if (during) during();
            ClickAt(first);
            ClickAt(second);
        });
    }
    // Runs `action` from inside the settings window's modal display; true when the window is
    // back on the screen afterwards, still in that display.
    bool InSettingsWindow(std::function<void()> action) {
        struct State {
            bool ended = false, stillModal = false;
        };
        const auto state = std::make_shared<State>();
        Soon([=] {
            action();
            Soon([=] {
                state->stillModal = !state->ended && Form3->isVisible() && QApplication::activeModalWidget() == Form3;
                Form3->close();
            });
        });
        Form3->exec();
        state->ended = true;
        return state->stillModal;
    }
    QStringList AreaFields() const {
        return {Form3->Edit2->text(), Form3->Edit3->text(), Form3->Edit4->text(), Form3->Edit5->text()};
    }
    void SelectCut() {
        Form3->RadioButton3->setChecked(true);
        Form1->RadioButton3->setChecked(true);  // 24-bit bitmap: the file holds the screen's colours
    }
    // Pixels of the shot that differ from the screen's pixels at `origin` onwards.
    int DifferingFromScreen(const QImage& shot, TPoint origin) const {
        int wrong = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                wrong += (shot.pixel(x, y) & 0xFFFFFF) != screen.Pixel(origin.x + x, origin.y + y);
        return wrong;
    }
};

TEST_F(SettingsWindowTest, RecortarWritesTheAreaAndBringsBothWindowsBackWithTheSettingsStillModal) {
    Form1->show();
    bool hiddenDuringPick = false, mainShown = false;
    QStringList area;
    const bool stillModal = InSettingsWindow([&] {
        PickSoon({300, 200}, {100, 400}, [&] {
            hiddenDuringPick = !Form1->isVisible() && !Form3->isVisible() && Form4->isVisible() && Form3->PickOpen;
            hotKey.Press();  // a shot asked for during the pick is dropped
        });
        Form3->Button2->click();
        area = AreaFields();
        mainShown = Form1->isVisible();
    });

    EXPECT_TRUE(hiddenDuringPick);
    EXPECT_EQ(area, QStringList({"100", "200", "300", "400"}));
    EXPECT_TRUE(mainShown);
    EXPECT_TRUE(stillModal);
    EXPECT_FALSE(Form3->PickOpen);
    EXPECT_FALSE(Form3->TIMERSHOT->Enabled());
    EXPECT_EQ(Form1->ShotCount, 0);
    EXPECT_EQ(ShotFiles(), 0);
}

TEST_F(SettingsWindowTest, ACutShotSavesExactlyThePickedArea) {
    SelectCut();
    Form1->show();
    PickSoon({40, 45}, {10, 20});
    hotKey.Press();

    EXPECT_EQ(AreaFields(), QStringList({"10", "20", "40", "45"}));
    const QImage shot(QString::fromStdString(dir.File("shot0000.BMP")));
    ASSERT_EQ(shot.size(), QSize(30, 25));
    EXPECT_EQ(DifferingFromScreen(shot, {10, 20}), 0);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_EQ(Form1->ShotCount, 1);
}

TEST_F(SettingsWindowTest, ACutShotTakenWhileTheSettingsAreOpenBringsThemBackModal) {
    SelectCut();
    Form1->show();
    const bool stillModal = InSettingsWindow([&] {
        PickSoon({5, 6}, {7, 8});
        hotKey.Press();
    });

    EXPECT_TRUE(stillModal);
    EXPECT_EQ(Form1->ShotCount, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.File("shot0000.BMP")));
}

TEST_F(SettingsWindowTest, ThePickSuspendsTheTimerAndRestartsItAfterwards) {
    SelectCut();
    Form1->InTray = true;
    Form3->TIMERSHOT->SetInterval(60000);
    Form3->TIMERSHOT->SetEnabled(true);
    std::optional<bool> counting;
    PickSoon({1, 2}, {3, 4}, [&] { counting = Form3->TIMERSHOT->IsCounting(); });
    Form3->Button2Click(Form1);

    EXPECT_EQ(counting, false);
    EXPECT_TRUE(Form3->TIMERSHOT->IsCounting());
    // Called by a shot, the pick shows no window again.
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_FALSE(Form3->isVisible());
}

TEST_F(SettingsWindowTest, TheTickShootsInsideTheTimeWindowOnly) {
    struct Case {
        std::optional<TimeOfDay> start, end;
        TimeOfDay now;
        bool shot;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, {3, 0}, true},
        {TimeOfDay{8, 30}, std::nullopt, {8, 29}, false},
        {TimeOfDay{8, 30}, std::nullopt, {8, 30}, true},
        {TimeOfDay{8, 30}, TimeOfDay{17, 30}, {17, 29}, true},
        {TimeOfDay{8, 30}, TimeOfDay{17, 30}, {17, 30}, false},
        {TimeOfDay{22, 0}, TimeOfDay{6, 0}, {23, 0}, false},
        {std::nullopt, TimeOfDay{17, 30}, {12, 0}, true},
        {std::nullopt, TimeOfDay{17, 30}, {18, 10}, false},
    };
    FakeClock clock;
    Form3->SetClock(clock);
    Form1->InTray = true;
    Form3->CTimer->setChecked(true);
    for (const Case& c : cases) {
        Form3->Chorainicial->setChecked(c.start.has_value());
        Form3->Chorafinal->setChecked(c.end.has_value());
        // Times that are not in force must not count: give them values that would refuse.
        const TimeOfDay start = c.start.value_or(TimeOfDay{23, 59}), end = c.end.value_or(TimeOfDay{0, 0});
        Form3->HIH->SetValue(start.hour);
        Form3->HIM->SetText(QString::number(start.minute));  // typed, as the minute step is 5
        Form3->HFH->SetValue(end.hour);
        Form3->HFM->SetText(QString::number(end.minute));
        clock.now = c.now;
        const int before = Form1->ShotCount;
        Form3->TIMERSHOTTimer();
        EXPECT_EQ(Form1->ShotCount - before, c.shot ? 1 : 0) << c.now.hour << ":" << c.now.minute;
    }
}

}  // namespace

// A desktop that answers later: each picture of a cut shot (the pointer, the frozen screen
// for the pick, the fresh screen for the shot) arrives from the event loop, and the shot
// still saves exactly the picked area.
TEST_F(SettingsWindowTest, ACutShotWorksWhenEveryPictureArrivesLater) {
    SelectCut();
    Form1->show();
    screen.deliverLater = true;
    hotKey.Press();
    EXPECT_FALSE(Form1->isVisible());
    ASSERT_TRUE(screen.DeliverPending()) << "the shot's first picture";
    EXPECT_FALSE(Form4->isVisible()) << "the pick waits for its own picture";
    PickSoon({40, 45}, {10, 20});
    ASSERT_TRUE(screen.DeliverPending()) << "the pick's frozen screen";
    EXPECT_EQ(ShotFiles(), 0);
    ASSERT_TRUE(screen.DeliverPending()) << "the picture the area is cut from";
    EXPECT_FALSE(screen.DeliverPending());

    const QImage shot(QString::fromStdString(dir.File("shot0000.BMP")));
    ASSERT_EQ(shot.size(), QSize(30, 25));
    EXPECT_EQ(DifferingFromScreen(shot, {10, 20}), 0);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(Form1->ShotReady);
}

// When the screen cannot be read, "&Recortar" says why and leaves the area, the timer and the
// windows as they were; a cut shot ends without a file and the next one may be asked for.
TEST_F(SettingsWindowTest, APickOnAScreenThatCannotBeReadChangesNothing) {
    screen.failure = "Sem tela.";
    Form1->show();
    const QStringList areaBefore = AreaFields();
    Form3->TIMERSHOT->SetInterval(60000);
    Form3->TIMERSHOT->SetEnabled(true);
    const bool stillModal = InSettingsWindow([&] { Form3->Button2->click(); });
    EXPECT_TRUE(stillModal);
    EXPECT_EQ(AreaFields(), areaBefore);
    EXPECT_TRUE(Form3->TIMERSHOT->Enabled());
    EXPECT_FALSE(Form3->PickOpen);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(messages, QStringList{"Sem tela."});

    Form3->TIMERSHOT->SetEnabled(false);
    SelectCut();
    hotKey.Press();
    EXPECT_EQ(messages, (QStringList{"Sem tela.", "Sem tela."})) << "once per attempt";
    EXPECT_EQ(ShotFiles(), 0);
    EXPECT_EQ(Form1->ShotCount, 0);
    EXPECT_TRUE(Form1->ShotReady);
    EXPECT_TRUE(Form1->isVisible());
}

// The windows on desktops that answer later, say no, or offer less: pictures delivered from
// the event loop, pictures refused, the Print key's three answers, windows that cannot be
// placed, and the null backend itself.
#include "main_window_fixture.h"

#include "forms/print_key_notice.h"
#include "platform/null/null_desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSystemTrayIcon>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char* const kHotKeyError = "Erro ao programar Print Screen, O programa nao funcionará.";
const char* const kFatal = "Ocorreu um erro e o programa será fechado.";

using DesktopAnswersTest = MainWindowTest;

TEST_F(DesktopAnswersTest, AShotWaitsHiddenForALatePictureAndDropsPressesMeanwhile) {
    Form1->RadioButton3->setChecked(true);  // 24-bit: the file holds the screen's colours
    Form1->show();
    screen.deliverLater = true;
    hotKey.Press();
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_FALSE(Form1->ShotReady);
    hotKey.Press();  // while the desktop is asked: dropped
    EXPECT_EQ(screen.requests, 1);
    EXPECT_EQ(ShotFiles(), 0);

    ASSERT_TRUE(screen.DeliverPending());
    EXPECT_FALSE(screen.DeliverPending());
    const QImage shot(QString::fromStdString(dir.File("shot0000.BMP")));
    ASSERT_EQ(shot.size(), QSize(64, 48));
    EXPECT_EQ(shot.pixel(63, 47) & 0xFFFFFF, screen.Pixel(63, 47));
    EXPECT_EQ(Form1->ShotCount, 1);
    EXPECT_TRUE(Form1->ShotReady);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(hotKey.discards, 1);
}

// In every capture mode: the reason is shown once, no file is made, nothing is counted, the
// window comes back and the program goes on (no error shutdown).
TEST_F(DesktopAnswersTest, ARefusedPictureIsExplainedAndTheProgramGoesOn) {
    screen.failure = "Sem tela.";
    Form1->show();
    for (QRadioButton* mode : {Form3->RadioButton1, Form3->RadioButton2, Form3->RadioButton4}) {
        SCOPED_TRACE(mode->objectName().toStdString());
        messages.clear();
        mode->setChecked(true);
        hotKey.Press();
        EXPECT_EQ(messages, QStringList{"Sem tela."});
        EXPECT_EQ(ShotFiles(), 0);
        EXPECT_EQ(Form1->ShotCount, 0);
        EXPECT_TRUE(Form1->ShotReady);
        EXPECT_TRUE(Form1->isVisible());
        EXPECT_FALSE(Form1->ShutdownStarted());
    }
    screen.failure.reset();
    hotKey.Press();
    EXPECT_EQ(ShotFiles(), 1) << "the next shot works";
}

TEST_F(DesktopAnswersTest, ADesktopThatDoesNotTellThePointerGivesAShotWithoutIt) {
    struct NoPointer : FakeScreen {
        using FakeScreen::FakeScreen;
        void RequestPicture(const PictureRequest& request, PictureDelivery deliver) override {
            FakeScreen::RequestPicture({.pointer = false, .activeWindow = request.activeWindow}, std::move(deliver));
        }
    };
    FreeForms();
    NoPointer quiet(64, 48);
    CreateForms({&quiet, &hotKey, &windows, ProgramFolder(), ProgramFolder()});
    Form1->RadioButton3->setChecked(true);
    Form3->incluimouse->setChecked(true);
    quiet.cursor = {10, 10};
    hotKey.Press();
    const QImage shot(QString::fromStdString(dir.File("shot0000.BMP")));
    ASSERT_EQ(shot.size(), QSize(64, 48));
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) differing += (shot.pixel(x, y) & 0xFFFFFF) != quiet.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The registration's answer, at once or later: only a refusal ends the program; a desktop
// that offers no key leaves the program running with shots on request, and so does a key
// held by another program, which is the program's once it is free.
TEST_F(DesktopAnswersTest, ThePrintKeysAnswersAtOnceOrLater) {
    struct Case {
        PrintKeyRegistration answer;
        bool later;
        bool refused;
    };
    const Case cases[] = {
        {PrintKeyRegistration::Registered, false, false}, {PrintKeyRegistration::Registered, true, false},
        {PrintKeyRegistration::Refused, false, true},     {PrintKeyRegistration::Refused, true, true},
        {PrintKeyRegistration::NotOffered, false, false}, {PrintKeyRegistration::NotOffered, true, false},
        {PrintKeyRegistration::HeldElsewhere, false, false}, {PrintKeyRegistration::HeldElsewhere, true, false},
    };
    const QString heldNotice = QString::fromStdString(PrintKeyHeldNotice(CurrentDesktopEnvironment()));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.answer) << (c.later ? " later" : " at once"));
        FreeForms();
        messages.clear();
        hotKey.answer = c.answer;
        hotKey.answerLater = c.later;
        Create();
        if (c.later) {
            EXPECT_TRUE(messages.isEmpty()) << "nothing before the answer";
            hotKey.Answer();
        }
        QCoreApplication::processEvents();  // a notice may wait for the event loop
        const QStringList expected = c.refused ? QStringList{kHotKeyError}
                                     : c.answer == PrintKeyRegistration::NotOffered    ? QStringList{kPrintKeyNotice}
                                     : c.answer == PrintKeyRegistration::HeldElsewhere ? QStringList{heldNotice}
                                                                                       : QStringList{};
        EXPECT_EQ(messages, expected);
        const bool keyComes = c.answer == PrintKeyRegistration::Registered || c.answer == PrintKeyRegistration::HeldElsewhere;
        EXPECT_EQ(hotKey.Registered(), keyComes);
        if (c.refused) continue;
        EXPECT_FALSE(Form1->ShutdownStarted());
        if (keyComes)
            hotKey.Press();  // the key (free by now when it was held elsewhere)
        else
            Form1->ChamaSalvaTela();  // as `pictavan --shot` or the tray would ask
        EXPECT_EQ(Form1->ShotCount, 1);
        EXPECT_FALSE(messages.contains(kFatal));
    }
}

// Where no key is offered, the user is told once how to bind the shot command: the notice is
// remembered in the settings file at once when there is one, else at the shutdown (a file
// with only that section would read as one that lost the user's settings).
TEST_F(DesktopAnswersTest, TheNoticeOfAKeyNotOfferedIsShownOnce) {
    hotKey.answer = PrintKeyRegistration::NotOffered;
    for (bool fileBefore : {true, false}) {
        SCOPED_TRACE(fileBefore ? "with a settings file" : "without one");
        FreeForms();
        fs::remove(dir.File("pictavan.ini"));
        if (fileBefore) std::ofstream(dir.File("pictavan.ini"), std::ios::binary) << "[Flags]\r\nGIF=1\r\n";
        messages.clear();
        Create();
        EXPECT_EQ(messages, QStringList{kPrintKeyNotice});
        EXPECT_EQ(fs::exists(dir.File("pictavan.ini")), fileBefore) << "the notice alone made a settings file";
        if (!fileBefore) Form1->Panel6Click();
        const TIniFile file(dir.File("pictavan.ini"));
        EXPECT_EQ(file.ReadString("Linux", "AvisoPrintScreen", ""), "1");
        if (fileBefore) {
            EXPECT_EQ(file.ReadString("Flags", "GIF", ""), "1") << "the user's settings were lost";
        }

        FreeForms();
        messages.clear();
        Create();
        EXPECT_TRUE(messages.isEmpty()) << "shown again: " << messages.join(" | ").toStdString();
    }
}

// The desktop's grant for shots without a dialog may be asked for only while a window of ours
// shows (never at a shot from the tray), with the token kept from an earlier run and the
// pointer setting; a new token goes into our own section at once when there is a file (the
// user's settings untouched), else at the shutdown.
TEST_F(DesktopAnswersTest, TheScreenGrantIsAskedWhileAWindowShowsAndItsTokenIsKept) {
    for (bool fileBefore : {true, false}) {
        SCOPED_TRACE(fileBefore ? "with a settings file" : "without one");
        FreeForms();
        fs::remove(dir.File("pictavan.ini"));
        if (fileBefore)
            std::ofstream(dir.File("pictavan.ini"), std::ios::binary)
                << "[Config]\r\nInclueMouse=1\r\n[Linux]\r\nPermissaoCaptura=old\r\n";
        screen.prepared.clear();
        Create();
        EXPECT_TRUE(screen.prepared.empty()) << "asked before a window showed";
        Form1->show();
        ASSERT_EQ(screen.prepared.size(), 1u);
        EXPECT_EQ(screen.prepared[0].permission, fileBefore ? "old" : "");
        EXPECT_EQ(screen.prepared[0].pointer, fileBefore);
        Form1->Panel5Click();  // to the tray
        Form1->ChamaSalvaTela();
        EXPECT_EQ(screen.prepared.size(), 1u) << "asked at a shot from the tray";

        screen.prepared[0].keep("new");
        EXPECT_EQ(fs::exists(dir.File("pictavan.ini")), fileBefore) << "the token alone made a settings file";
        if (fileBefore) {
            const TIniFile file(dir.File("pictavan.ini"));
            EXPECT_EQ(file.ReadString("Linux", "PermissaoCaptura", ""), "new");
            EXPECT_EQ(file.ReadString("Config", "InclueMouse", ""), "1") << "the user's settings were lost";
        }
        Form1->Panel6Click();
        EXPECT_EQ(TIniFile(dir.File("pictavan.ini")).ReadString("Linux", "PermissaoCaptura", ""), "new");
    }
    FreeForms();
    Create();
}

// Unattended shots are expected exactly while the timer counts with the window away (in the
// tray, or in the task bar where there is none); the window back ends them before it shows.
TEST_F(DesktopAnswersTest, UnattendedShotsAreExpectedWhileTheTimerCountsInTheTray) {
    const struct {
        bool tray, timer;
        int interval;
        bool expected;
    } cases[] = {{true, true, 1000, true}, {false, true, 1000, true}, {true, false, 1000, false}, {true, true, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tray " << c.tray << ", timer " << c.timer << ", interval " << c.interval);
        windows.tray = c.tray;
        Form3->CTimer->setChecked(c.timer);
        Form3->tempo->SetValue(c.interval);
        Form1->show();
        screen.expectedCalls.clear();
        Form1->Panel5Click();
        ASSERT_EQ(screen.expectedCalls, std::vector<bool>{c.expected});
        Form1->kjh1Click();
        EXPECT_EQ(screen.expectedCalls, (std::vector<bool>{c.expected, false}));
        EXPECT_FALSE(Form3->TIMERSHOT->IsCounting());
        Form1->hide();
    }
}

// The toolkit keeps the kind of tray it finds at its first icon: none is made while there is
// no tray. A tray the desktop announces takes the waiting window at once, without waiting for
// the next look; later trips reuse the one icon.
TEST_F(DesktopAnswersTest, TheTrayIconIsMadeOnlyOnceATrayIsThereAndAnAnnouncedTrayIsTakenAtOnce) {
    const auto icons = [this] { return Form1->findChildren<QSystemTrayIcon*>(); };
    Form1->show();
    Form1->Panel5Click();
    EXPECT_TRUE(icons().isEmpty()) << "an icon made with no tray";
    ASSERT_TRUE(windows.trayMayHaveCome) << "the windows do not watch for a tray";
    windows.trayMayHaveCome();
    EXPECT_TRUE(icons().isEmpty()) << "an icon made with no tray";

    windows.tray = true;
    windows.trayMayHaveCome();
    ASSERT_EQ(icons().size(), 1);
    EXPECT_TRUE(icons()[0]->isVisible());
    EXPECT_FALSE(Form1->isVisible()) << "the window stayed in the task bar";

    Form1->kjh1Click();
    EXPECT_FALSE(icons()[0]->isVisible());
    windows.trayMayHaveCome();  // out of the tray, an announcement changes nothing
    EXPECT_TRUE(Form1->isVisible());
    Form1->Panel5Click();
    ASSERT_EQ(icons().size(), 1);
    EXPECT_TRUE(icons()[0]->isVisible());
}

// Where the desktop does not report the minimised state, the window minimised for want of a
// tray is back when it gets the focus once it is away: after losing it, or after the desktop
// has settled without giving it; a focus that comes at once (the desktop activating the window
// that it is about to minimise) is not a return.
TEST_F(DesktopAnswersTest, WithoutAMinimisedStateTheWindowComesBackOnTheFocusOnceAway) {
    windows.reportsMinimised = false;
    Form1->show();
    const auto waitSettled = [] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 700) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    GiveFocusTo(nullptr);
    Form1->Panel5Click();
    GiveFocusTo(Form1);
    EXPECT_TRUE(Form1->InTray) << "the focus at once counted as a return";
    GiveFocusTo(nullptr);
    GiveFocusTo(Form1);
    EXPECT_FALSE(Form1->InTray) << "the focus after losing it did not bring it back";

    GiveFocusTo(nullptr);
    Form1->Panel5Click();
    waitSettled();
    EXPECT_TRUE(Form1->InTray);
    GiveFocusTo(Form1);
    EXPECT_FALSE(Form1->InTray) << "never focused, the window did not come back once settled";

    windows.reportsMinimised = true;
    GiveFocusTo(nullptr);
    Form1->Panel5Click();
    waitSettled();
    GiveFocusTo(Form1);
    EXPECT_TRUE(Form1->InTray) << "where the state is reported, the focus alone is no return";
    Form1->showNormal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form1->InTray) << "the end of the minimised state did not bring it back";
}

// Where the desktop does not let the program place its windows, the position read from the
// settings file goes back unchanged; where it does, the window's own position is written.
TEST_F(DesktopAnswersTest, TheStoredPositionSurvivesADesktopThatDoesNotPlaceWindows) {
    FreeForms();
    for (bool places : {false, true}) {
        SCOPED_TRACE(places ? "placed" : "not placed");
        std::ofstream(dir.File("pictavan.ini"), std::ios::binary) << "[PosWin]\r\nX=300\r\nY=200\r\n";
        windows.placesWindows = places;
        Create();
        EXPECT_EQ(Form1->pos(), places ? QPoint(300, 200) : QPoint(0, 0));
        Form1->move(40, 50);  // where the window ended up by the desktop's choice or the user's
        Form1->Panel6Click();
        const std::vector<std::uint8_t> bytes = ReadFileBytes(dir.File("pictavan.ini"));
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find(places ? "X=40\r\nY=50\r\n" : "X=300\r\nY=200\r\n"), std::string::npos) << text;
        FreeForms();
    }
    Create();
}

// The null backend as the program meets it: no key, no tray, and shots and picks that end
// in its message instead of a file.
TEST(NullBackend, ShotsAndPicksEndInItsMessage) {
    QStringList messages;
    SetMessagePresenter([&](MessageKind, const QString& text) { messages << text; });
    TempDir dir;
    NullDesktop desktop;
    const std::string folder = dir.Path().string() + "/";
    ASSERT_TRUE(CreateForms({&desktop.Screen(), &desktop.PrintKey(), &desktop.Windows(), folder, folder}));
    EXPECT_EQ(messages, QStringList{kPrintKeyNotice}) << "a key not offered is no error, only a notice";
    messages.clear();
    EXPECT_FALSE(desktop.Windows().TrayAvailable());
    EXPECT_FALSE(desktop.Instances().OtherInstanceRuns("Orvik Pictavan"));

    Form1->ChamaSalvaTela();
    Form3->Button2Click(Form3->Button2);
    EXPECT_EQ(messages, (QStringList{kNoScreenMessage, kNoScreenMessage}));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_TRUE(Form1->ShotReady);
    EXPECT_FALSE(Form1->ShutdownStarted());

    FreeForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMessagePresenter({});
}

}  // namespace

// The Screenshot portal client against a stand-in portal on a private bus: the answers a
// real portal may give (granted, cancelled, failed, none, no portal at all, an answer that
// overtakes the call's reply) each end in a picture or in the user's message, never both.
// Window mode where the compositor tells no window goes through the portal: its active window
// where it offers that target, else its dialog. The real portal is exercised on the sway rig.
#include "platform/wayland/portal/screenshot_portal.h"

#include "platform/wayland/compositor_pictures.h"
#include "platform/wayland/output/image_picture.h"

#include "private_bus.h"
#include "unit/test_files.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

enum class Answer { Grant, GrantBeforeReply, Cancel, Fail, Never, DBusError };

// Answers org.freedesktop.portal.Screenshot.Screenshot as told; its properties only where it
// is given an offer (a portal without them answers that call with an error).
class FakeScreenshotPortal : public QDBusVirtualObject {
public:
    FakeScreenshotPortal(Answer answer, QString pictureFile, std::optional<ScreenshotOffer> offer = std::nullopt)
        : answer_(answer), pictureFile_(std::move(pictureFile)), offer_(offer) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
        if (offer_ && call.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            call.member() == QLatin1String("GetAll")) {
            const QVariantMap properties{{QStringLiteral("version"), offer_->version},
                                         {QStringLiteral("AvailableTargets"), offer_->availableTargets}};
            bus.send(call.createReply(QVariant::fromValue(properties)));
            return true;
        }
        if (call.interface() != QLatin1String("org.freedesktop.portal.Screenshot") ||
            call.member() != QLatin1String("Screenshot"))
            return false;
        ++calls_;
        lastOptions_ = qdbus_cast<QVariantMap>(call.arguments().value(1).value<QDBusArgument>());
        if (answer_ == Answer::DBusError) {
            bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"), QStringLiteral("no")));
            return true;
        }
        const QString path = RequestPath(call.service(), lastOptions_.value(QStringLiteral("handle_token")).toString());
        const QDBusMessage reply = call.createReply(QVariant::fromValue(QDBusObjectPath(path)));
        if (answer_ != Answer::GrantBeforeReply) bus.send(reply);
        if (answer_ != Answer::Never) {
            QDBusMessage response = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            const uint code = answer_ == Answer::Cancel ? 1 : answer_ == Answer::Fail ? 2 : 0;
            QVariantMap results;
            if (code == 0) results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(pictureFile_).toString());
            response << code << results;
            bus.send(response);
        }
        if (answer_ == Answer::GrantBeforeReply) bus.send(reply);
        return true;
    }

    int Calls() const { return calls_; }
    QVariantMap LastOptions() const { return lastOptions_; }

private:
    static QString RequestPath(QString sender, const QString& token) {
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    }

    Answer answer_;
    QString pictureFile_;
    std::optional<ScreenshotOffer> offer_;
    int calls_ = 0;
    QVariantMap lastOptions_;
};

class ScreenshotPortalTest : public testing::Test {
protected:
    // Puts a stand-in portal that answers `answer` on the bus.
    FakeScreenshotPortal& OfferPortal(Answer answer, std::optional<ScreenshotOffer> offer = std::nullopt) {
        portal_.emplace(answer, PictureFile(), offer);
        portalBus_ = bus_.Connect(QStringLiteral("portal"));
        EXPECT_TRUE(portalBus_->registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &*portal_));
        EXPECT_TRUE(portalBus_->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        return *portal_;
    }

    // Takes one picture through the client, waiting for its answer; nothing if none came.
    std::optional<DesktopPicture> Take(int timeoutMs = 5000) {
        ScreenshotPortal client(bus_.Connect(QStringLiteral("client")), timeoutMs);
        std::optional<DesktopPicture> result;
        int answers = 0;
        QEventLoop loop;
        client.Take([&](const DesktopPicture& picture) {
            result = picture;
            ++answers;
            loop.quit();
        });
        QTimer::singleShot(timeoutMs + 5000, &loop, &QEventLoop::quit);
        loop.exec();
        // A late second answer would show here.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_LE(answers, 1);
        return result;
    }

    QString PictureFile() const { return QString::fromStdString(dir_.File("out.png")); }

    void WritePicture() {
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(qRgb(1, 2, 3));
        picture.setPixel(3, 2, qRgb(200, 100, 50));
        ASSERT_TRUE(picture.save(PictureFile()));
    }

    // Window mode through the compositor's pictures, waiting for its answer; `screenAsked` is
    // set when the ordinary screen picture was asked for instead of the portal's.
    std::optional<PictureResult> TakeWindow(Compositor compositor, bool& screenAsked) {
        ScreenshotPortal client(bus_.Connect(QStringLiteral("client")));
        CompositorPictures pictures(
            client,
            [&](PictureDelivery deliver) {
                screenAsked = true;
                deliver({std::make_unique<ImagePicture>(QImage(10, 10, QImage::Format_RGB32)), {}});
            },
            compositor);
        std::optional<PictureResult> result;
        QEventLoop loop;
        pictures.RequestPicture({.pointer = true, .activeWindow = true}, [&](PictureResult delivered) {
            result = std::move(delivered);
            loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (!result) loop.exec();
        return result;
    }

    // Takes the stand-in portal off the bus and closes both connections.
    void Reset() {
        if (portalBus_) {
            portalBus_->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
            portalBus_.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        }
        portal_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    void TearDown() override { Reset(); }

    TempDir dir_;
    PrivateBus bus_;
    std::optional<FakeScreenshotPortal> portal_;
    std::optional<QDBusConnection> portalBus_;
};

TEST_F(ScreenshotPortalTest, AGrantedCallGivesThePictureWithoutADialog) {
    ASSERT_TRUE(bus_.Running());
    for (Answer answer : {Answer::Grant, Answer::GrantBeforeReply}) {
        WritePicture();
        FakeScreenshotPortal& portal = OfferPortal(answer);
        const auto picture = Take();
        ASSERT_TRUE(picture) << "no answer";
        EXPECT_EQ(picture->failure.toStdString(), "");
        ASSERT_EQ(picture->image.size(), QSize(4, 3));
        EXPECT_EQ(picture->image.pixel(3, 2), qRgb(200, 100, 50));
        EXPECT_EQ(portal.LastOptions().value(QStringLiteral("interactive")), QVariant(false));
        // The file was written for this call: it is gone once read.
        EXPECT_FALSE(std::filesystem::exists(PictureFile().toStdString()));
        Reset();
    }
}

TEST_F(ScreenshotPortalTest, EveryOtherAnswerIsTheUsersMessageAndNoPicture) {
    ASSERT_TRUE(bus_.Running());
    struct Case {
        const char* what;
        std::optional<Answer> answer;  // nothing: no portal on the bus at all
        QString message;
    };
    for (const Case& c : {Case{"cancelled", Answer::Cancel, portal_messages::kRefused},
                          Case{"failed", Answer::Fail, portal_messages::kFailed},
                          Case{"an error reply", Answer::DBusError, portal_messages::kFailed},
                          Case{"no answer", Answer::Never, portal_messages::kNoAnswer},
                          Case{"no portal", std::nullopt, portal_messages::kNoPortal}}) {
        WritePicture();
        if (c.answer) OfferPortal(*c.answer);
        const auto picture = Take(c.answer == Answer::Never ? 300 : 5000);
        ASSERT_TRUE(picture) << c.what << ": no answer";
        EXPECT_TRUE(picture->image.isNull()) << c.what;
        EXPECT_EQ(picture->failure.toStdString(), c.message.toStdString()) << c.what;
        Reset();
    }
}

// On a desktop whose compositor tells no window, window mode asks the portal's dialog, and
// what the user picked is the window; the pointer is left to the ordinary screen path.
TEST_F(ScreenshotPortalTest, WindowModeElsewhereIsWhatTheUserPicksInThePortalsDialog) {
    ASSERT_TRUE(bus_.Running());
    WritePicture();
    FakeScreenshotPortal& portal = OfferPortal(Answer::Grant);
    {
        ScreenshotPortal client(bus_.Connect(QStringLiteral("client")));
        CompositorPictures pictures(client, [](PictureDelivery) {}, Compositor::Other);
        EXPECT_FALSE(pictures.Takes({.pointer = true, .activeWindow = false}));
        ASSERT_TRUE(pictures.Takes({.pointer = true, .activeWindow = true}));
    }
    bool screenAsked = false;
    const std::optional<PictureResult> result = TakeWindow(Compositor::Other, screenAsked);
    ASSERT_TRUE(result && result->picture) << (result ? result->failure : "no answer");
    EXPECT_FALSE(screenAsked);
    EXPECT_EQ(portal.LastOptions().value(QStringLiteral("interactive")), QVariant(true));
    EXPECT_FALSE(portal.LastOptions().contains(QStringLiteral("target"))) << "a portal that tells no version";
    const IScreenPicture& picture = *result->picture;
    EXPECT_EQ(picture.ActiveWindow(), (TRect{0, 0, 4, 3}));
    EXPECT_EQ(picture.Pointer(), std::nullopt);
    TBitmap window;
    window.SetWidth(4);
    window.SetHeight(3);
    window.SetPixelFormat(TPixelFormat::Bits24);
    picture.CopyRect({0, 0, 4, 3}, window);
    const std::uint8_t* corner = window.ScanLine(2) + 3 * 3;  // B, G, R
    EXPECT_EQ((std::array<int, 3>{corner[2], corner[1], corner[0]}), (std::array<int, 3>{200, 100, 50}));
}

// A version-3 portal that offers the active window as a target gives it without a dialog.
TEST_F(ScreenshotPortalTest, WindowModeAsksAVersionThreePortalForItsActiveWindow) {
    ASSERT_TRUE(bus_.Running());
    WritePicture();
    FakeScreenshotPortal& portal =
        OfferPortal(Answer::Grant, ScreenshotOffer{3, kTargetScreen | kTargetWindow | kTargetActiveWindow});
    bool screenAsked = false;
    const std::optional<PictureResult> result = TakeWindow(Compositor::Other, screenAsked);
    ASSERT_TRUE(result && result->picture) << (result ? result->failure : "no answer");
    EXPECT_EQ(portal.LastOptions().value(QStringLiteral("target")), QVariant(uint(kTargetActiveWindow)));
    EXPECT_EQ(portal.LastOptions().value(QStringLiteral("interactive")), QVariant(false));
    EXPECT_EQ(result->picture->ActiveWindow(), (TRect{0, 0, 4, 3}));
}

TEST(ScreenshotOptions, TheTargetOnlyWhereTheVersionAndTheOfferAllowIt) {
    const auto target = QStringLiteral("target"), interactive = QStringLiteral("interactive");
    struct Case {
        const char* what;
        bool window;
        ScreenshotOffer offer;
        QVariant target;  // invalid: no target option
        bool interactive;
    } cases[] = {
        {"the screen", false, {3, kTargetScreen | kTargetActiveWindow}, {}, false},
        {"no version known", true, {0, 0}, {}, true},
        {"version 2", true, {2, kTargetActiveWindow}, {}, true},
        {"version 3, the active window offered", true, {3, kTargetWindow | kTargetActiveWindow},
         uint(kTargetActiveWindow), false},
        {"version 3, a picked window offered", true, {3, kTargetScreen | kTargetWindow}, uint(kTargetWindow), true},
        {"version 3, no window target", true, {3, kTargetScreen | kTargetArea}, {}, true},
    };
    for (const Case& c : cases) {
        const QVariantMap options = ScreenshotOptions(c.window, c.offer);
        EXPECT_EQ(options.value(target), c.target) << c.what;
        EXPECT_EQ(options.value(interactive), QVariant(c.interactive)) << c.what;
    }
}

// A fake hyprctl first in PATH, answering activewindow with `window` (no script at all when
// nothing is given; `exitCode` for a failing one).
class FakeHyprctl {
public:
    FakeHyprctl(std::optional<QByteArray> window, int exitCode = 0) : path_(qgetenv("PATH")) {
        qputenv("PATH", QByteArray::fromStdString(dir_.Path().string()) + ":" + path_);
        if (!window) return;
        const std::string script = "#!/bin/sh\ncase \"$2\" in\n"
                                   "activewindow) printf '%s' '" + window->toStdString() + "' ;;\n"
                                   "getoption) printf '%s' '{\"option\": \"general:border_size\", \"int\": 2, \"set\": true }' ;;\n"
                                   "monitors) printf '%s' '[{\"id\": 0, \"name\": \"X\", \"x\": 0, \"y\": 0, \"scale\": 1.50}]' ;;\n"
                                   "esac\nexit " + std::to_string(exitCode) + "\n";
        const std::string file = dir_.File("hyprctl");
        std::FILE* out = std::fopen(file.c_str(), "w");
        std::fputs(script.c_str(), out);
        std::fclose(out);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    ~FakeHyprctl() { qputenv("PATH", path_); }

private:
    TempDir dir_;
    QByteArray path_;
};

// On Hyprland the active window is cut out of the ordinary screen picture; where hyprctl does
// not tell one, window mode goes through the portal as elsewhere.
TEST_F(ScreenshotPortalTest, HyprlandsActiveWindowIsCutFromTheScreenElseThePortalIsAsked) {
    ASSERT_TRUE(bus_.Running());
    {
        FakeHyprctl hyprctl(QByteArray(R"({"at": [100, 40], "size": [200, 100], "fullscreen": 0})"));
        bool screenAsked = false;
        const std::optional<PictureResult> result = TakeWindow(Compositor::Hyprland, screenAsked);
        ASSERT_TRUE(result && result->picture) << (result ? result->failure : "no answer");
        EXPECT_TRUE(screenAsked);
        // The box with its border of 2, at the monitor's scale of 1.5.
        EXPECT_EQ(result->picture->ActiveWindow(), (TRect{147, 57, 453, 213}));
    }
    struct Case {
        const char* what;
        std::optional<QByteArray> window;
        int exitCode;
    } cases[] = {
        {"no hyprctl", std::nullopt, 0},
        {"no active window", QByteArray("{}"), 0},
        {"not JSON", QByteArray("Invalid"), 0},
        {"hyprctl fails", QByteArray(R"({"at": [100, 40], "size": [200, 100]})"), 1},
    };
    for (const Case& c : cases) {
        WritePicture();
        FakeScreenshotPortal& portal = OfferPortal(Answer::Grant);
        FakeHyprctl hyprctl(c.window, c.exitCode);
        bool screenAsked = false;
        const std::optional<PictureResult> result = TakeWindow(Compositor::Hyprland, screenAsked);
        ASSERT_TRUE(result && result->picture) << c.what << ": " << (result ? result->failure : "no answer");
        EXPECT_FALSE(screenAsked) << c.what;
        EXPECT_EQ(portal.LastOptions().value(QStringLiteral("interactive")), QVariant(true)) << c.what;
        EXPECT_EQ(result->picture->ActiveWindow(), (TRect{0, 0, 4, 3})) << c.what;
        Reset();
    }
}

}  // namespace

// GNOME's own screenshot shortcuts through real GSettings (a memory backend and a schema of
// the same name and keys as GNOME Shell's), and the Print key that waits for them against a
// fake portal answering as xdg-desktop-portal-gnome 48.0 does.
#include <gio/gio.h>  // before Qt, whose `signals` macro a GLib struct member would meet

#include "platform/wayland/gnome/gnome_print_key.h"
#include "platform/wayland/gnome/gnome_screenshot_keys.h"

#include "fake_shortcuts_portal.h"
#include "private_bus.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

const char* kSchema = R"(<schemalist>
  <schema id="org.gnome.shell.keybindings" path="/org/gnome/shell/keybindings/">
    <key name="show-screenshot-ui" type="as"><default>['Print']</default></key>
    <key name="screenshot" type="as"><default>['&lt;Shift&gt;Print']</default></key>
    <key name="screenshot-window" type="as"><default>['&lt;Alt&gt;Print']</default></key>
    <key name="show-screen-recording-ui" type="as"><default>['&lt;Ctrl&gt;&lt;Shift&gt;&lt;Alt&gt;R']</default></key>
  </schema>
</schemalist>)";

void SetKey(const char* key, std::vector<const char*> accelerators) {
    accelerators.push_back(nullptr);
    GSettings* settings = g_settings_new("org.gnome.shell.keybindings");
    g_settings_set_strv(settings, key, accelerators.data());
    g_object_unref(settings);
}

void ResetKeys() {
    GSettings* settings = g_settings_new("org.gnome.shell.keybindings");
    for (const char* key : {"show-screenshot-ui", "screenshot", "screenshot-window", "show-screen-recording-ui"})
        g_settings_reset(settings, key);
    g_object_unref(settings);
}

void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class GnomeKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        schemas_ = new QTemporaryDir;
        QFile file(schemas_->filePath(QStringLiteral("org.gnome.shell.keybindings.gschema.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSchema);
        file.close();
        ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {schemas_->path()}), 0);
        qputenv("GSETTINGS_SCHEMA_DIR", schemas_->path().toLocal8Bit());
        qputenv("GSETTINGS_BACKEND", "memory");
        bus_ = new PrivateBus;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->Address().toLocal8Bit());
    }
    static void TearDownTestSuite() {
        delete bus_;
        delete schemas_;
    }
    void SetUp() override {
        ASSERT_TRUE(bus_->Running());
        ResetKeys();
    }

    static inline QTemporaryDir* schemas_ = nullptr;
    static inline PrivateBus* bus_ = nullptr;
};

TEST_F(GnomeKeys, TheEntryHoldingPrintWithoutModifiersIsFound) {
    struct Case {
        const char* key;
        std::vector<const char*> accelerators;
        QString holder;
    };
    const std::vector<Case> cases{
        {"show-screenshot-ui", {"Print"}, QStringLiteral("show-screenshot-ui")},       // GNOME's default
        {"show-screenshot-ui", {}, QString()},                                        // freed
        {"show-screenshot-ui", {"<Super>Print", "F12"}, QString()},                   // Print with a modifier
        {"show-screenshot-ui", {"<Super>Print", "Print"}, QStringLiteral("show-screenshot-ui")},
    };
    GnomeScreenshotKeys keys;
    for (const Case& c : cases) {
        SetKey(c.key, c.accelerators);
        EXPECT_EQ(keys.EntryHoldingPrint(), c.holder) << c.key << " with " << c.accelerators.size() << " keys";
    }
    SetKey("show-screenshot-ui", {});
    SetKey("screenshot-window", {"Print"});
    EXPECT_EQ(keys.EntryHoldingPrint(), QStringLiteral("screenshot-window"));
    const QString advice = HowToFreePrint(keys.EntryHoldingPrint());
    EXPECT_TRUE(advice.contains(QStringLiteral("Configurações → Teclado → Veja e personalize atalhos → Capturas de tela")))
        << advice.toStdString();
    EXPECT_TRUE(advice.contains(QStringLiteral("\"Fazer uma captura de tela de uma janela\""))) << advice.toStdString();
}

// GNOME keeps Print for its screenshot UI: the bind is made (and answered as 48.0 does), the
// user is told where to free the key, and once it is freed the shortcut is bound again and
// hears the press, with no new Register.
TEST_F(GnomeKeys, PrintHeldByGnomeIsAdvisedAndWorksOnceFreed) {
    FakeShortcutsPortal portal(Desktop{"GNOME 48.0", false, true, 2, true, QStringLiteral("Print")});
    QDBusConnection portalBus = bus_->Connect(QStringLiteral("gnome-portal"));
    ASSERT_TRUE(portalBus.registerVirtualObject(kFakePortalPath, &portal));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    {
        GnomePrintKey key;
        int presses = 0;
        int answers = 0;
        std::optional<PrintKeyRegistration> answer;
        key.Register([&] { ++presses; }, [&](PrintKeyRegistration a) {
            answer = a;
            ++answers;
        });
        for (int i = 0; i < 50 && !answer; ++i) Spin(100);
        EXPECT_EQ(answer, PrintKeyRegistration::HeldElsewhere);
        EXPECT_TRUE(QString::fromStdString(key.HeldKeyAdvice()).contains(QStringLiteral("\"Fazer uma captura de tela interativa\"")));
        EXPECT_EQ(portal.binds, 1);

        SetKey("screenshot", {"<Shift>Print", "<Ctrl>Print"});  // another entry changes: no new bind
        Spin(300);
        EXPECT_EQ(portal.binds, 1);

        SetKey("show-screenshot-ui", {});
        for (int i = 0; i < 50 && portal.binds < 2; ++i) Spin(100);
        EXPECT_EQ(portal.binds, 2) << "bound again once freed";
        Spin(300);
        portal.Press(portalBus);
        for (int i = 0; i < 30 && presses == 0; ++i) Spin(100);
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(answers, 1) << "the first answer is the only one";
    }
    portalBus.unregisterObject(kFakePortalPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("gnome-portal"));
}

// GNOME 47 and older have no GlobalShortcuts portal: the key is not offered (the main window
// then tells the user to bind `pictavan --shot`), whoever holds Print.
TEST_F(GnomeKeys, WithoutTheShortcutsPortalTheKeyIsNotOffered) {
    GnomePrintKey key;
    std::optional<PrintKeyRegistration> answer;
    key.Register([] {}, [&](PrintKeyRegistration a) { answer = a; });
    for (int i = 0; i < 50 && !answer; ++i) Spin(100);
    EXPECT_EQ(answer, PrintKeyRegistration::NotOffered);
}

}  // namespace

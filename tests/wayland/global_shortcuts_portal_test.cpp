// Our calls of the GlobalShortcuts portal against a portal that answers as each desktop's
// does: Plasma 5.27 (registers at CreateSession, binds nothing), Plasma 6.7.4 and later
// (registers only what is bound), xdg-desktop-portal-gnome 48.0 (a bind it made answered
// with response 2 and the bound shortcuts), and refusals. The press comes as the portal's
// Activated signal for our session.
#include "platform/wayland/portal/global_shortcuts_portal.h"

#include "private_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>

namespace {

struct Shortcut {
    QString id;
    QVariantMap properties;
};
using ShortcutList = QList<Shortcut>;

}  // namespace

Q_DECLARE_METATYPE(Shortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// How a desktop's portal answers.
struct Desktop {
    const char* name;
    bool registersAtCreate;  // CreateSession's shortcuts are kept (Plasma 5.27)
    bool bindRegisters;      // BindShortcuts keeps what it is given
    uint bindResponse;       // the Response code of a bind
    bool bindListsShortcuts; // the bind's results carry the shortcuts
    QString trigger;         // the key given, empty for none
};

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

class FakeShortcutsPortal : public QDBusVirtualObject {
public:
    explicit FakeShortcutsPortal(Desktop desktop) : desktop_(std::move(desktop)) {}
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
        if (call.interface() != kInterface) return false;
        const QString sender = QString(call.service()).remove(':').replace('.', '_');
        const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().constLast());
        const QString request = kPortalPath + QStringLiteral("/request/") + sender + '/' +
                                options.value(QStringLiteral("handle_token")).toString();
        bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));

        uint response = 0;
        QVariantMap results;
        if (call.member() == QLatin1String("CreateSession")) {
            ++creates;
            if (desktop_.registersAtCreate) registered = Shortcuts(options.value(QStringLiteral("shortcuts")));
            session = kPortalPath + QStringLiteral("/session/") + sender + '/' +
                      options.value(QStringLiteral("session_handle_token")).toString();
            results.insert(QStringLiteral("session_handle"), session);
        } else if (call.member() == QLatin1String("BindShortcuts")) {
            ++binds;
            boundIds.clear();
            for (const Shortcut& shortcut : Shortcuts(call.arguments().value(1))) boundIds << shortcut.id;
            if (desktop_.bindRegisters) registered = Shortcuts(call.arguments().value(1));
            response = desktop_.bindResponse;
            if (desktop_.bindListsShortcuts) results.insert(QStringLiteral("shortcuts"), Listed());
        } else if (call.member() == QLatin1String("ListShortcuts")) {
            results.insert(QStringLiteral("shortcuts"), Listed());
        } else {
            return true;
        }
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << response << results;
        bus.send(signal);
        return true;
    }

    void Press(QDBusConnection& bus) const {
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, kInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QStringLiteral("tirar-shot") << qulonglong(1)
               << QVariantMap{};
        bus.send(signal);
    }

    int creates = 0;
    int binds = 0;
    QStringList boundIds;
    ShortcutList registered;
    QString session;

private:
    static ShortcutList Shortcuts(const QVariant& value) {
        ShortcutList list;
        if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> list;
        return list;
    }
    QVariant Listed() const {
        ShortcutList list;
        for (const Shortcut& shortcut : registered) {
            QVariantMap properties = shortcut.properties;
            if (!desktop_.trigger.isEmpty())
                properties.insert(QStringLiteral("trigger_description"), desktop_.trigger);
            list << Shortcut{shortcut.id, properties};
        }
        return QVariant::fromValue(list);
    }

    Desktop desktop_;
};

class GlobalShortcutsCalls : public ::testing::TestWithParam<std::pair<Desktop, PrintKeyRegistration>> {
protected:
    void SetUp() override {
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<ShortcutList>();
        ASSERT_TRUE(bus_.Running());
        portalBus_ = bus_.Connect(QStringLiteral("shortcuts-portal"));
        portal_.emplace(GetParam().first);
        ASSERT_TRUE(portalBus_.registerVirtualObject(kPortalPath, &*portal_));
        ASSERT_TRUE(portalBus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    void TearDown() override {
        portalBus_.unregisterObject(kPortalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("shortcuts-portal"));
    }

    // Registers and waits for the answer.
    std::optional<PrintKeyRegistration> Register(GlobalShortcutsPortal& key, int& presses) {
        std::optional<PrintKeyRegistration> answer;
        QEventLoop loop;
        key.Register([&presses] { ++presses; }, [&](PrintKeyRegistration a) {
            answer = a;
            loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        return answer;
    }

    PrivateBus bus_;
    QDBusConnection portalBus_{QString()};
    std::optional<FakeShortcutsPortal> portal_;
};

// Every start binds "tirar-shot" (a second Register is a new start); a registered key hears
// the press, a refused one is closed and hears nothing.
TEST_P(GlobalShortcutsCalls, BindsAtEveryStartAndTellsTheAnswerByWhatItHolds) {
    const QDBusConnection client = bus_.Connect(QStringLiteral("shortcuts-client"));
    {
        GlobalShortcutsPortal key(client, 5000);
        for (int start = 1; start <= 2; ++start) {
            int presses = 0;
            EXPECT_EQ(Register(key, presses), GetParam().second) << GetParam().first.name << ", start " << start;
            EXPECT_EQ(portal_->creates, start);
            EXPECT_EQ(portal_->binds, start);
            EXPECT_EQ(portal_->boundIds, QStringList{QStringLiteral("tirar-shot")});

            portal_->Press(portalBus_);
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
            EXPECT_EQ(presses, GetParam().second == PrintKeyRegistration::Registered ? 1 : 0)
                << GetParam().first.name;
        }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("shortcuts-client"));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, GlobalShortcutsCalls,
    ::testing::Values(
        std::pair{Desktop{"Plasma 5.27", true, false, 0, false, QStringLiteral("Print")}, PrintKeyRegistration::Registered},
        std::pair{Desktop{"Plasma 6.7.4", false, true, 0, true, QStringLiteral("Print")},
                  PrintKeyRegistration::Registered},
        std::pair{Desktop{"GNOME 48.0", false, true, 2, true, QStringLiteral("Print")}, PrintKeyRegistration::Registered},
        std::pair{Desktop{"a key held elsewhere", false, true, 0, true, QString()}, PrintKeyRegistration::NotOffered},
        std::pair{Desktop{"a refused bind", false, false, 2, false, QString()}, PrintKeyRegistration::NotOffered},
        std::pair{Desktop{"a cancelled dialog", false, false, 1, false, QString()}, PrintKeyRegistration::NotOffered}),
    [](const auto& info) {
        std::string name = info.param.first.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace

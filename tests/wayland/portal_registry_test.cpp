// Registering our application id with the portal: a portal with the registry gets the id; a
// portal without it, or none at all, is "not offered", which is no error.
#include "platform/wayland/portal/portal_registry.h"

#include "private_bus.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A portal object that knows the registry, or (withRegistry false) nothing at all.
class FakeRegistry : public QDBusVirtualObject {
public:
    explicit FakeRegistry(bool withRegistry) : withRegistry_(withRegistry) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override {
        if (!withRegistry_ || call.interface() != QLatin1String("org.freedesktop.host.portal.Registry") ||
            call.member() != QLatin1String("Register"))
            return false;
        registeredId = call.arguments().value(0).toString();
        bus.send(call.createReply());
        return true;
    }
    QString registeredId;

private:
    bool withRegistry_;
};

std::optional<RegistryAnswer> Register(const QDBusConnection& bus, const QString& id) {
    std::optional<RegistryAnswer> answer;
    QEventLoop loop;
    RegisterWithPortal(bus, id, [&](RegistryAnswer a) {
        answer = a;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return answer;
}

TEST(PortalRegistry, RegistersTheIdWhereOfferedAndIsQuietWhereNot) {
    PrivateBus bus;
    ASSERT_TRUE(bus.Running());
    const QDBusConnection client = bus.Connect(QStringLiteral("registry-client"));

    EXPECT_EQ(Register(client, QStringLiteral("org.example.App")), RegistryAnswer::NotOffered) << "no portal";

    for (bool withRegistry : {true, false}) {
        FakeRegistry portal(withRegistry);
        QDBusConnection portalBus = bus.Connect(QStringLiteral("registry-portal"));
        ASSERT_TRUE(portalBus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
        ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        EXPECT_EQ(Register(client, QStringLiteral("org.example.App")),
                  withRegistry ? RegistryAnswer::Registered : RegistryAnswer::NotOffered);
        EXPECT_EQ(portal.registeredId, withRegistry ? QStringLiteral("org.example.App") : QString());

        portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("registry-portal"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("registry-client"));
}

}  // namespace

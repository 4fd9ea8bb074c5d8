#include "gnome_shell.h"

#include "rig_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QJsonArray>
#include <QJsonDocument>

#include <thread>

namespace gnome_rig {

std::optional<QString> ShellEval(const QString& script) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"));
    call << script;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2 || !reply.arguments()[0].toBool())
        return std::nullopt;
    return reply.arguments()[1].toString();
}

QStringList WindowTitles() {
    const std::optional<QString> answer =
        ShellEval(QStringLiteral("JSON.stringify(global.display.list_all_windows().map(w => w.get_title() ?? ''))"));
    if (!answer) return {};
    // Eval hands back the JSON of the value, so the list comes as a JSON string.
    const QJsonDocument outer = QJsonDocument::fromJson(QByteArray("[") + answer->toUtf8() + "]");
    const QJsonDocument list = QJsonDocument::fromJson(outer.array().at(0).toString().toUtf8());
    QStringList titles;
    for (const QJsonValue& title : list.array()) titles << title.toString();
    return titles;
}

bool CloseWindow(const QString& title) {
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{title}).toJson(QJsonDocument::Compact));
    const std::optional<QString> answer = ShellEval(
        QStringLiteral("(() => { const w = global.display.list_all_windows().find(w => w.get_title() === %1[0]);"
                       " if (!w) return false; w.delete(global.get_current_time()); return true; })()")
            .arg(quoted));
    return answer == QStringLiteral("true");
}

namespace {

const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

bool SessionCall(const QString& session, const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kRemoteDesktop, session, kRemoteDesktop + QStringLiteral(".Session"),
                                                       method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool PressKey(unsigned keysym) {
    const QDBusReply<QDBusObjectPath> created = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kRemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kRemoteDesktop,
                                       QStringLiteral("CreateSession")),
        QDBus::Block, 10000);
    if (!created.isValid()) return false;
    const QString session = created.value().path();
    bool sent = SessionCall(session, QStringLiteral("Start"));
    sent = sent && SessionCall(session, QStringLiteral("NotifyKeyboardKeysym"), {keysym, true});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sent = sent && SessionCall(session, QStringLiteral("NotifyKeyboardKeysym"), {keysym, false});
    SessionCall(session, QStringLiteral("Stop"));
    return sent;
}

bool SetSetting(const QString& schema, const QString& key, const QString& value) {
    return wayland_rig::RunTool(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}).status == 0;
}

}  // namespace gnome_rig

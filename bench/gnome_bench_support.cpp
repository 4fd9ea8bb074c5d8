#include "gnome_bench_support.h"

#include "gnome_shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
// Longer than any run.
constexpr int kLongInterval = 999999;
// The program's line once the portal has bound its shortcut (GNOME describes the key so).
constexpr const char* kBound = "Print key through the GlobalShortcuts portal: Press Print";

}  // namespace

RemoteKeyboard::RemoteKeyboard() {
    const QDBusReply<QDBusObjectPath> created = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kService,
                                       QStringLiteral("CreateSession")),
        QDBus::Block, 10000);
    if (created.isValid()) session_ = created.value().path();
    started_ = !session_.isEmpty() && Call(QStringLiteral("Start"));
}

RemoteKeyboard::~RemoteKeyboard() {
    if (started_) Call(QStringLiteral("Stop"));
}

BenchClock::time_point RemoteKeyboard::Press(unsigned keysym) {
    const BenchClock::time_point down = BenchClock::now();
    Call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, true});
    Call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, false});
    return down;
}

bool RemoteKeyboard::Call(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, session_, kService + QStringLiteral(".Session"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

std::string CastSettings(bool timer) {
    const char* token = std::getenv("PICTAVAN_BENCH_CAST_TOKEN");
    std::string settings = std::string("PermissaoCaptura=") + (token ? token : "") + "\n";
    if (timer) settings += "[Timer]\nTimer=1\nIntervalo=" + std::to_string(kLongInterval) + "\n";
    return settings;
}

std::string Output(const ProgramInTray& program) {
    std::ifstream log(program.Folder() / "output.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

bool PrintBound(const ProgramInTray& program) { return Output(program).find(kBound) != std::string::npos; }

bool ReadyInTray(ProgramInTray& program, bool timer) {
    return program.WaitUntil([&] {
        return PrintBound(program) && gnome_rig::TrayIconRect().has_value() &&
               (!timer || gnome_rig::SharingIndicatorShown().value_or(false));
    });
}

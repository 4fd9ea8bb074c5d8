/*
 * Drives and questions a running GNOME Shell over the session bus, with blocking calls and no
 * state kept between them. The window, tray and dialog helpers build a JavaScript expression, send
 * it through ShellEval and take the answer apart. That answer is the JSON of the value, so a
 * string comes with its quotes and escapes, and each helper strips or parses them. Key presses go
 * through a RemoteDesktop session instead, pictures through the shell's Screenshot service, and
 * grants and settings through command line tools.
 */
#include "gnome_shell.h"

#include "rig_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <thread>

namespace gnome_rig {

namespace {

// Makes a JavaScript expression whose value is the text, whatever quotes or backslashes it holds.
// QJsonDocument writes arrays and objects, not bare strings, so the text goes in an array and is
// indexed out: say "hi" becomes ["say \"hi\""][0].
QString Quoted(const QString& text) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)) + QStringLiteral("[0]");
}

}  // namespace

std::optional<QString> ShellEval(const QString& script) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"));
    call << script;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    // Eval answers with a success flag and a text. A script that throws, or a shell that refuses
    // Eval, still sends a normal reply with the flag false, so the type of the reply is not
    // enough.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2 || !reply.arguments()[0].toBool())
        return std::nullopt;
    return reply.arguments()[1].toString();
}

// Gives an empty list both when the shell has no windows and when it did not answer. A window
// without a title keeps its place as an empty string.
QStringList WindowTitles() {
    const std::optional<QString> answer =
        ShellEval(QStringLiteral("JSON.stringify(global.display.list_all_windows().map(w => w.get_title() ?? ''))"));
    if (!answer) return {};
    // Eval hands back the JSON of the value, so the list comes as a JSON string.
    const QJsonDocument outer = QJsonDocument::fromJson(QByteArray("[") + answer->toUtf8() + "]");
    // Two parses, one for each layer: for a single window named a, the answer "[\"a\"]" is wrapped
    // in brackets to make a document, its element 0 is the text ["a"], and that is parsed again
    // into the titles.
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
    // A boolean comes back as bare JSON, without quotes. An empty optional equals no string, so a
    // failed Eval also gives false.
    return answer == QStringLiteral("true");
}

namespace {

const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

// Calls a method on the session's own object path and waits up to 10 s. A failure is logged with
// the method's name, since PressKey hands on only a bool.
bool SessionCall(const QString& session, const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kRemoteDesktop, session, kRemoteDesktop + QStringLiteral(".Session"),
                                                       method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    qWarning().noquote() << "RemoteDesktop" << method << "failed:" << reply.errorMessage();
    return false;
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
    // The keysym must stay unsigned: QVariant carries its C++ type to the bus, and the method
    // takes a uint32 and a boolean.
    sent = sent && SessionCall(session, QStringLiteral("NotifyKeyboardKeysym"), {keysym, true});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sent = sent && SessionCall(session, QStringLiteral("NotifyKeyboardKeysym"), {keysym, false});
    // Sent even when an earlier step failed, so that the session does not stay open; its own
    // result does not change what the caller gets.
    SessionCall(session, QStringLiteral("Stop"));
    return sent;
}

std::optional<QRect> TrayIconRect() {
    const std::optional<QString> answer = ShellEval(QStringLiteral(
        "Object.entries(Main.panel.statusArea).filter(([k, a]) => k.startsWith('appindicator') && a.visible)"
        ".map(([k, a]) => { const [x, y] = a.get_transformed_position(); return [x, y, a.width, a.height].join(' '); })"
        "[0] ?? ''"));
    if (!answer) return std::nullopt;
    // Without a visible item the script gives '', which leaves no parts once the quotes are gone,
    // and so nothing. With one, "1700 2 36 28" becomes a rectangle at 1700,2 of 36 x 28.
    const QStringList parts = QString(*answer).remove('"').split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 4) return std::nullopt;
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

namespace {

// An expression to be put into larger scripts. Each entry is a [name, item] pair, and ?.[1] takes
// the item, or undefined when none is visible, which the scripts must test for.
const QString kTrayItem = QStringLiteral(
    "Object.entries(Main.panel.statusArea).find(([k, a]) => k.startsWith('appindicator') && a.visible)?.[1]");

}  // namespace

std::optional<bool> SharingIndicatorShown() {
    const std::optional<QString> answer =
        ShellEval(QStringLiteral("String(Main.panel.statusArea.screenSharing?.visible === true)"));
    // No answer stays apart from "not shown", so a test that waits for the indicator to go cannot
    // pass on a failed call. A panel without the indicator counts as false through === true.
    if (!answer) return std::nullopt;
    const QString shown = QString(*answer).remove('"');
    if (shown != QStringLiteral("true") && shown != QStringLiteral("false")) return std::nullopt;
    return shown == QStringLiteral("true");
}

QStringList OpenTrayMenu() {
    const std::optional<QString> answer = ShellEval(
        QStringLiteral("(() => { const a = %1; if (!a) return ''; a.menu.open();"
                       " return a.menu._getMenuItems().filter(i => i.label).map(i => i.label.text).join('\\n'); })()")
            .arg(kTrayItem));
    if (!answer) return {};
    // The script joins the labels with a real newline, which JSON writes as a backslash and an n;
    // the split looks for those two characters. Labels without text are dropped here. The menu is
    // left open.
    return QString(*answer).remove('"').split(QStringLiteral("\\n"), Qt::SkipEmptyParts);
}

bool ChooseTrayMenuEntry(const QString& label) {
    const std::optional<QString> answer = ShellEval(
        QStringLiteral("(() => { const a = %1; const item = a?.menu._getMenuItems().find(i => i.label?.text === %2);"
                       " if (!item) return false;"
                       " item._dbusItem.handleEvent('clicked', imports.gi.GLib.Variant.new('i', 0), global.get_current_time());"
                       " a.menu.close(); return true; })()")
            .arg(kTrayItem, Quoted(label)));
    // The label must match an entry's text exactly. Both texts go into one arg() call, so a % in
    // the label is not taken for a place marker.
    return answer == QStringLiteral("true");
}


// Nothing means either no such window or no answer. "false true" reads as not minimised and
// showing.
std::optional<ShellWindow> FindWindow(const QString& title) {
    const std::optional<QString> answer = ShellEval(
        QStringLiteral("(() => { const w = global.display.list_all_windows().find(w => w.get_title() === %1);"
                       " return w ? `${w.minimized} ${w.showing_on_its_workspace()}` : ''; })()")
            .arg(Quoted(title)));
    if (!answer) return std::nullopt;
    const QStringList parts = QString(*answer).remove('"').split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 2) return std::nullopt;
    return ShellWindow{parts[0] == QLatin1String("true"), parts[1] == QLatin1String("true")};
}

bool ActivateWindow(const QString& title) {
    const std::optional<QString> answer = ShellEval(
        QStringLiteral("(() => { const w = global.display.list_all_windows().find(w => w.get_title() === %1);"
                       " if (!w) return false; w.activate(global.get_current_time()); return true; })()")
            .arg(Quoted(title)));
    return answer == QStringLiteral("true");
}

// The first argument of move_frame says that the user makes the move. Only the position changes,
// not the size.
bool MoveWindow(const QString& title, QPoint topLeft) {
    const std::optional<QString> answer = ShellEval(
        QStringLiteral("(() => { const w = global.display.list_all_windows().find(w => w.get_title() === %1);"
                       " if (!w) return false; w.move_frame(true, %2, %3); return true; })()")
            .arg(Quoted(title))
            .arg(topLeft.x())
            .arg(topLeft.y()));
    return answer == QStringLiteral("true");
}

std::optional<QString> FocusedTitle() {
    const std::optional<QString> answer =
        ShellEval(QStringLiteral("global.display.focus_window ? global.display.focus_window.get_title() : ''"));
    if (!answer) return std::nullopt;
    // Parsed as JSON rather than stripped of quotes, so that a title with quotes or backslashes
    // comes back as it is. Without a focused window the answer "" gives an empty title, not
    // nothing.
    return QJsonDocument::fromJson("[" + answer->toUtf8() + "]").array().at(0).toString();
}

std::optional<QRect> WindowFrame(const QString& title) {
    const std::optional<QString> answer = ShellEval(
        QStringLiteral("(() => { const w = global.display.list_all_windows().find(w => w.get_title() === %1);"
                       " if (!w) return ''; const f = w.get_frame_rect(); return `${f.x} ${f.y} ${f.width} ${f.height}`; })()")
            .arg(Quoted(title)));
    if (!answer) return std::nullopt;
    const QStringList numbers = QString(*answer).remove('"').split(' ', Qt::SkipEmptyParts);
    if (numbers.size() != 4) return std::nullopt;
    return QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
}

QImage ShellPicture() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("screen.png"));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell.Screenshot"),
                                                       QStringLiteral("/org/gnome/Shell/Screenshot"),
                                                       QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    // No pointer, no flash, and the file to write. The picture is loaded before the return, as the
    // folder and the file go with `folder`.
    call << false << false << file;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QList<QSize> WindowSizes() {
    const std::optional<QString> answer = ShellEval(QStringLiteral(
        "global.display.list_all_windows().map(w => { const f = w.get_frame_rect(), b = w.get_buffer_rect();"
        " return `${f.width} ${f.height} ${b.width} ${b.height}`; }).join(' ')"));
    QList<QSize> sizes;
    if (!answer) return sizes;
    const QStringList numbers = QString(*answer).remove('"').split(' ', Qt::SkipEmptyParts);
    // Four numbers a window, read in pairs: "400 300 452 352" gives 400x300 for the frame, then
    // 452x352 for the buffer.
    for (int i = 0; i + 1 < numbers.size(); i += 2) sizes << QSize(numbers[i].toInt(), numbers[i + 1].toInt());
    return sizes;
}

ScreenshotUi ScreenshotUiState() {
    const std::optional<QString> answer =
        ShellEval(QStringLiteral("`${Main.screenshotUI.visible} ${Main.screenshotUI._windowButton?.checked}`"));
    if (!answer) return {};
    // The answer is like "true false", quotes included. The space after the first word and the
    // closing quote after the second tell the two apart; a missing button gives "undefined", and
    // so false.
    return {answer->contains(QStringLiteral("true ")), answer->endsWith(QStringLiteral("true\""))};
}

namespace {

const QString kAccessDialog = QStringLiteral(
    "Main.layoutManager.modalDialogGroup.get_children().find(c => c.constructor.name === 'AccessDialog' && c.visible)");

}  // namespace

// The !! turns the dialog or undefined into a plain boolean, which Eval can write as JSON.
bool AccessDialogShown() { return ShellEval(QStringLiteral("!!%1").arg(kAccessDialog)) == QStringLiteral("true"); }

bool AllowInAccessDialog() {
    // The dialog's own answer to its "Allow" button (response 0).
    return ShellEval(QStringLiteral("(() => { const d = %1; if (!d) return false; d._sendResponse(0); return true; })()")
                         .arg(kAccessDialog)) == QStringLiteral("true");
}

bool ScreenshotGranted(const QString& applicationId) {
    const wayland_rig::ToolResult lookup = wayland_rig::RunTool(
        QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
         QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("--object-path"),
         QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"), QStringLiteral("--method"),
         QStringLiteral("org.freedesktop.impl.portal.PermissionStore.Lookup"), QStringLiteral("screenshot"),
         QStringLiteral("screenshot")});
    // gdbus prints the permissions as text, one entry for each application. The match takes in the
    // quoted id and its value, so another application's grant or a refusal for this one does not
    // count.
    return lookup.status == 0 && lookup.output.contains(("'" + applicationId + "': ['yes']").toUtf8());
}

// The value is GVariant text, as in [] for an empty list.
bool SetSetting(const QString& schema, const QString& key, const QString& value) {
    return wayland_rig::RunTool(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}).status == 0;
}

}  // namespace gnome_rig

// GLib before Qt: GLib names a struct member `signals`, a word Qt defines as a macro.
#include <gio/gio.h>

#include "gnome_screenshot_keys.h"
#include "gnome_settings.h"

#include <array>

namespace {

constexpr const char* kSchema = "org.gnome.shell.keybindings";

// The Screenshots group of GNOME Settings' keyboard shortcuts, with each entry's name as
// Settings shows it in Portuguese.
struct ScreenshotEntry {
    const char* key;
    const char* name;
};
constexpr std::array<ScreenshotEntry, 4> kEntries{{
    {"show-screenshot-ui", "Fazer uma captura de tela interativa"},
    {"screenshot", "Fazer uma captura de tela"},
    {"screenshot-window", "Fazer uma captura de tela de uma janela"},
    {"show-screen-recording-ui", "Fazer uma gravação de tela interativa"},
}};

bool HoldsPrint(GSettings* settings, const char* key) {
    gchar** accelerators = g_settings_get_strv(settings, key);
    bool holds = false;
    for (gchar** a = accelerators; a && *a; ++a) holds = holds || g_strcmp0(*a, "Print") == 0;
    g_strfreev(accelerators);
    return holds;
}

}  // namespace

GnomeScreenshotKeys::GnomeScreenshotKeys() : settings_(OpenInstalledSettings(kSchema)) {}

GnomeScreenshotKeys::~GnomeScreenshotKeys() {
    if (!settings_) return;
    if (handler_) g_signal_handler_disconnect(settings_, handler_);
    g_object_unref(settings_);
}

QString GnomeScreenshotKeys::EntryHoldingPrint() const {
    if (!settings_) return {};
    GSettingsSchema* schema = nullptr;
    g_object_get(settings_, "settings-schema", &schema, nullptr);
    QString holder;
    for (const ScreenshotEntry& entry : kEntries) {
        if (schema && g_settings_schema_has_key(schema, entry.key) && HoldsPrint(settings_, entry.key)) {
            holder = QString::fromLatin1(entry.key);
            break;
        }
    }
    if (schema) g_settings_schema_unref(schema);
    return holder;
}

void GnomeScreenshotKeys::Watch(std::function<void()> changed) {
    changed_ = std::move(changed);
    if (!settings_ || handler_) return;
    // GSettings tells only keys that were read once; reading them all starts the watch.
    (void)EntryHoldingPrint();
    handler_ = g_signal_connect(settings_, "changed", G_CALLBACK(+[](GSettings*, gchar*, gpointer self) {
                                    auto* keys = static_cast<GnomeScreenshotKeys*>(self);
                                    if (keys->changed_) keys->changed_();
                                }),
                                this);
}

QString HowToFreePrint(const QString& entry) {
    QString name = QString::fromUtf8(kEntries[0].name);
    for (const ScreenshotEntry& known : kEntries)
        if (entry == QLatin1String(known.key)) name = QString::fromUtf8(known.name);
    return QStringLiteral("O GNOME usa a tecla Print Screen para a sua própria captura de tela, e o Orvik Pictavan "
                          "não a recebe. Para liberá-la, abra Configurações → Teclado → Veja e personalize atalhos "
                          "→ Capturas de tela, clique em \"%1\" e pressione Backspace. O Orvik Pictavan passa a "
                          "receber a tecla assim que ela for liberada, sem reiniciar.")
        .arg(name);
}

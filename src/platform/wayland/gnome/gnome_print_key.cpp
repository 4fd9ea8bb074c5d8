#include "gnome_print_key.h"

#include "platform/wayland/portal/global_shortcuts_portal.h"

#include <QDebug>

GnomePrintKey::GnomePrintKey() = default;
GnomePrintKey::~GnomePrintKey() = default;

void GnomePrintKey::Register(std::function<void()> onPress, std::function<void(PrintKeyRegistration)> onAnswer) {
    if (!portal_) portal_ = std::make_unique<GlobalShortcutsPortal>();
    if (!screenshotKeys_) {
        screenshotKeys_ = std::make_unique<GnomeScreenshotKeys>();
        screenshotKeys_->Watch([this] { ScreenshotKeysChanged(); });
    }
    onPress_ = std::move(onPress);
    holder_ = screenshotKeys_->EntryHoldingPrint();
    Bind(std::move(onAnswer));
}

// Binding while GNOME holds the key still asks for the grant now, while the user is at the
// program, and keeps the shortcut the user gives it.
void GnomePrintKey::Bind(std::function<void(PrintKeyRegistration)> onAnswer) {
    offered_ = false;
    portal_->Register(onPress_, [this, onAnswer = std::move(onAnswer)](PrintKeyRegistration answer) {
        offered_ = answer == PrintKeyRegistration::Registered;
        qInfo().noquote() << "Print key through the GlobalShortcuts portal:" << portal_->Detail()
                          << (holder_.isEmpty() ? QString() : QStringLiteral("; held by GNOME's ") + holder_);
        if (offered_ && !holder_.isEmpty()) answer = PrintKeyRegistration::HeldElsewhere;
        if (onAnswer) onAnswer(answer);
    });
}

void GnomePrintKey::ScreenshotKeysChanged() {
    const QString holder = screenshotKeys_->EntryHoldingPrint();
    const bool freed = !holder_.isEmpty() && holder.isEmpty();
    holder_ = holder;
    if (freed && onPress_ && offered_) Bind(nullptr);
}

void GnomePrintKey::Unregister() {
    onPress_ = nullptr;
    offered_ = false;
    if (portal_) portal_->Unregister();
}

void GnomePrintKey::DiscardPendingPresses() {
    if (portal_) portal_->DiscardPendingPresses();
}

std::string GnomePrintKey::HeldKeyAdvice() const { return HowToFreePrint(holder_).toStdString(); }

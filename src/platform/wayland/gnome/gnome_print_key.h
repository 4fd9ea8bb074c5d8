// Print on GNOME 48 and later: the GlobalShortcuts portal's shortcut, and GNOME's own
// screenshot shortcut, which keeps the key while it holds Print. Then the user is told
// where to free it, and the shortcut is bound again once it is freed, as a session bound
// meanwhile stays deaf: Print works with no restart.
#pragma once

#include "gnome_screenshot_keys.h"
#include "platform/print_key.h"

#include <QString>

#include <functional>
#include <memory>

class GlobalShortcutsPortal;

class GnomePrintKey : public IHotKey {
public:
    GnomePrintKey();
    ~GnomePrintKey() override;

    void Register(std::function<void()> onPress, std::function<void(PrintKeyRegistration)> onAnswer) override;
    void Unregister() override;
    void DiscardPendingPresses() override;
    std::string HeldKeyAdvice() const override;

private:
    void Bind(std::function<void(PrintKeyRegistration)> onAnswer);
    void ScreenshotKeysChanged();

    // Made when first registered: the backend exists before the application object, and the
    // session bus and GSettings may not be taken earlier.
    std::unique_ptr<GlobalShortcutsPortal> portal_;
    std::unique_ptr<GnomeScreenshotKeys> screenshotKeys_;
    std::function<void()> onPress_;
    bool offered_ = false;  // the portal bound the shortcut
    QString holder_;        // GNOME's shortcut that holds Print, as last read
};

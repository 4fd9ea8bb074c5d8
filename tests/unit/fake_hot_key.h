// A hot key for unit tests: claims succeed unless told otherwise; Press() plays a key press.
#pragma once

#include "platform/desktop_services.h"

class FakeHotKey : public IHotKey {
public:
    bool Register(std::function<void()> onPress) override {
        if (!available) return false;
        onPress_ = std::move(onPress);
        return true;
    }
    void Unregister() override {
        onPress_ = nullptr;
        ++unregistered;
    }
    void DiscardPendingPresses() override { ++discards; }
    void Press() {
        if (onPress_) onPress_();
    }
    bool Registered() const { return bool(onPress_); }

    bool available = true;
    int unregistered = 0;
    int discards = 0;

private:
    std::function<void()> onPress_;
};

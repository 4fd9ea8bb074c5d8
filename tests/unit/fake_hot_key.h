// A hot key for unit tests: the desktop answers with `answer`, at once or when the test calls
// Answer(); Press() plays a key press.
#pragma once

#include "platform/print_key.h"

class FakeHotKey : public IHotKey {
public:
    void Register(std::function<void()> onPress, std::function<void(PrintKeyRegistration)> onAnswer) override {
        onPress_ = std::move(onPress);
        onAnswer_ = std::move(onAnswer);
        if (!answerLater) Answer();
    }
    void Unregister() override {
        onPress_ = nullptr;
        onAnswer_ = nullptr;
        ++unregistered;
    }
    void DiscardPendingPresses() override { ++discards; }

    // Gives the registration's answer; Registered keeps the key, and so does HeldElsewhere,
    // as if the other program let it go at once.
    void Answer() {
        if (answer != PrintKeyRegistration::Registered && answer != PrintKeyRegistration::HeldElsewhere)
            onPress_ = nullptr;
        if (auto onAnswer = std::exchange(onAnswer_, nullptr)) onAnswer(answer);
    }
    void Press() {
        if (onPress_) onPress_();
    }
    bool Registered() const { return bool(onPress_); }

    PrintKeyRegistration answer = PrintKeyRegistration::Registered;
    bool answerLater = false;
    int unregistered = 0;
    int discards = 0;

private:
    std::function<void()> onPress_;
    std::function<void(PrintKeyRegistration)> onAnswer_;
};

#include "null_desktop.h"

#include <chrono>
#include <thread>

const char* const kNoScreenMessage = "Não há tela que o Orvik Pictavan possa capturar neste ambiente.";

namespace {

class NullScreen : public IScreenSource {
public:
    ScreenCapabilities Capabilities() const override { return {}; }
    void RequestPicture(const PictureRequest&, PictureDelivery deliver) override {
        deliver({nullptr, kNoScreenMessage});
    }
    std::optional<TPoint> PointerPosition() override { return std::nullopt; }
    void Sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

class NullHotKey : public IHotKey {
public:
    void Register(std::function<void()>, std::function<void(PrintKeyRegistration)> onAnswer) override {
        if (onAnswer) onAnswer(PrintKeyRegistration::NotOffered);
    }
    void Unregister() override {}
    void DiscardPendingPresses() override {}
};

class NullWindows : public IWindowSystem {
public:
    bool TrayAvailable() override { return false; }
    bool PlacesWindows() override { return true; }
    void WaitUntilHidden(WId) override {}
    void MarkMapsNormal(WId) override {}
    bool ReportsMinimised() override { return true; }
};

class NullInstances : public IInstanceChannel {
public:
    bool OtherInstanceRuns(const std::string&) override { return false; }
    void Claim(const std::string&) override {}
};

}  // namespace

struct NullDesktop::Parts {
    NullScreen screen;
    NullHotKey hotKey;
    NullWindows windows;
    NullInstances instances;
};

NullDesktop::NullDesktop() : parts_(std::make_unique<Parts>()) {}
NullDesktop::~NullDesktop() = default;

IScreenSource& NullDesktop::Screen() { return parts_->screen; }
IHotKey& NullDesktop::PrintKey() { return parts_->hotKey; }
IWindowSystem& NullDesktop::Windows() { return parts_->windows; }
IInstanceChannel& NullDesktop::Instances() { return parts_->instances; }

#include "x11_hot_key.h"

#include <xcb/xcb_keysyms.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace {

// Key symbols are fixed by the X protocol (keysymdef.h).
constexpr xcb_keysym_t kPrintKeysym = 0xff61;
constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;
// A try costs a few requests on our own connection: often enough that a key freed in a
// desktop's settings is ours before the user reaches for it.
constexpr int kRetryIntervalMs = 2000;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
// The keyboard mapping as read from the server, freed with its own call.
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

KeySymbols ReadKeySymbols(xcb_connection_t* c) { return KeySymbols(xcb_key_symbols_alloc(c)); }

std::vector<xcb_keycode_t> KeycodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> result;
    const std::unique_ptr<xcb_keycode_t, FreeDeleter> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    for (xcb_keycode_t* k = codes.get(); k && *k != XCB_NO_SYMBOL; ++k) result.push_back(*k);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// The modifier bit that NumLock sets (Mod2 on most keymaps): the row of the modifier map
// that holds one of NumLock's keycodes.
std::uint16_t NumLockMask(xcb_connection_t* c, const std::vector<xcb_keycode_t>& numLockKeycodes) {
    auto map = TakeReply<xcb_get_modifier_mapping_reply_t>(c, xcb_get_modifier_mapping(c),
                                                           xcb_get_modifier_mapping_reply);
    if (!map) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code != 0 && std::count(numLockKeycodes.begin(), numLockKeycodes.end(), code))
                return std::uint16_t(1u << modifier);
        }
    return 0;
}

}  // namespace

X11HotKey::X11HotKey(std::unique_ptr<XcbConnection> connection)
    : connection_(std::move(connection)), c_(connection_->get()), xinputGrab_(c_, connection_->Root()) {}

X11HotKey::~X11HotKey() { Unregister(); }

std::vector<xcb_keycode_t> X11HotKey::PrintKeycodes() {
    const KeySymbols symbols = ReadKeySymbols(c_);
    return symbols ? KeycodesOf(symbols.get(), kPrintKeysym) : std::vector<xcb_keycode_t>{};
}

std::vector<std::uint16_t> X11HotKey::ModifierCombinations() {
    const KeySymbols symbols = ReadKeySymbols(c_);
    const std::uint16_t numLock = symbols ? NumLockMask(c_, KeycodesOf(symbols.get(), kNumLockKeysym)) : 0;
    const std::uint16_t capsLock = XCB_MOD_MASK_LOCK;
    std::vector<std::uint16_t> combinations{0, capsLock};
    if (numLock != 0 && numLock != capsLock) {
        combinations.push_back(numLock);
        combinations.push_back(std::uint16_t(numLock | capsLock));
    }
    return combinations;
}

void X11HotKey::Register(std::function<void()> onPress, std::function<void(PrintKeyRegistration)> onAnswer) {
    Unregister();
    PrintKeyRegistration answer = PrintKeyRegistration::Registered;
    if (PrintKeycodes().empty()) {
        answer = PrintKeyRegistration::Refused;
    } else if (!GrabPrint(onPress)) {
        answer = PrintKeyRegistration::HeldElsewhere;
        RetryWhileHeldElsewhere(std::move(onPress));
    }
    if (onAnswer) onAnswer(answer);
}

void X11HotKey::RetryWhileHeldElsewhere(std::function<void()> onPress) {
    waitingOnPress_ = std::move(onPress);
    if (!retry_) {
        retry_ = std::make_unique<QTimer>();
        retry_->setInterval(kRetryIntervalMs);
        QObject::connect(retry_.get(), &QTimer::timeout, [this] { RetryGrab(); });
    }
    retry_->start();
}

void X11HotKey::RetryGrab() {
    if (!GrabPrint(waitingOnPress_)) return;
    retry_->stop();
    waitingOnPress_ = nullptr;
}

bool X11HotKey::GrabPrint(std::function<void()> onPress) {
    const std::vector<xcb_keycode_t> keycodes = PrintKeycodes();
    if (keycodes.empty()) return false;

    // All grabs go out at once; then each answer is checked. One refusal (BadAccess: another
    // client holds that combination) gives back the grabs that did succeed.
    const std::vector<std::uint16_t> combinations = ModifierCombinations();
    std::vector<Grab> wanted;
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes)
        for (std::uint16_t modifiers : combinations) {
            wanted.push_back({keycode, modifiers});
            cookies.push_back(xcb_grab_key_checked(c_, 0, connection_->Root(), modifiers, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    std::vector<Grab> held;
    for (std::size_t i = 0; i < cookies.size(); ++i)
        if (RequestSucceeded(c_, cookies[i])) held.push_back(wanted[i]);
    if (held.size() != wanted.size()) {
        Ungrab(held);
        return false;
    }

    xinputGrab_.Grab(keycodes, combinations);
    grabs_ = std::move(held);
    keycodes_ = keycodes;
    onPress_ = std::move(onPress);
    ListenForPresses();
    return true;
}

// The notifier lives as long as this object and is only switched off in between, so that
// neither a callback that unregisters nor a drain still queued can meet a deleted object.
void X11HotKey::ListenForPresses() {
    if (!notifier_) {
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { DrainEvents(); });
    }
    notifier_->setEnabled(true);
    // Waiting for the grabs' answers may have read a press already; the notifier would not
    // see it, since it is no longer in the socket.
    QMetaObject::invokeMethod(notifier_.get(), [this] { DrainEvents(); }, Qt::QueuedConnection);
}

void X11HotKey::Unregister() {
    if (retry_) retry_->stop();
    waitingOnPress_ = nullptr;
    if (notifier_) notifier_->setEnabled(false);
    Ungrab(grabs_);
    xinputGrab_.Ungrab();
    grabs_.clear();
    keycodes_.clear();
    onPress_ = nullptr;
}

void X11HotKey::Ungrab(const std::vector<Grab>& grabs) {
    if (grabs.empty()) return;
    std::vector<xcb_void_cookie_t> cookies;
    for (const Grab& g : grabs) cookies.push_back(xcb_ungrab_key_checked(c_, g.keycode, connection_->Root(), g.modifiers));
    for (auto cookie : cookies) RequestSucceeded(c_, cookie);
}

int X11HotKey::TakeQueuedPresses() {
    int presses = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (std::count(keycodes_.begin(), keycodes_.end(), key->detail)) ++presses;
        } else if (xinputGrab_.IsPress(event)) {
            ++presses;
        }
        std::free(event);
    }
    return presses;
}

void X11HotKey::DrainEvents() {
    pendingPresses_ += TakeQueuedPresses();
    // A broken connection stays readable for ever; stop listening rather than spin.
    if (xcb_connection_has_error(c_) && notifier_) notifier_->setEnabled(false);
    // The callback may unregister, discard the presses still pending, or take a shot that
    // runs a nested event loop: each call works on a copy and finds out afresh whether the
    // key is still ours and a press still waits.
    while (pendingPresses_ > 0 && onPress_) {
        --pendingPresses_;
        const std::function<void()> callback = onPress_;
        callback();
    }
}

void X11HotKey::DiscardPendingPresses() {
    // A round trip: every press the server saw until now is then in our queue.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    TakeQueuedPresses();
    pendingPresses_ = 0;
}

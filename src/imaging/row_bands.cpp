#include "row_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <stop_token>
#include <thread>

namespace {

// Below this much work per picture, waking the helper costs more than it saves.
constexpr std::size_t kSplitBytes = 256 * 1024;
// Rows handed out at a time.
constexpr std::int32_t kBandRows = 16;

bool MayUseSecondProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::thread::hardware_concurrency() > 1;
    return CPU_COUNT(&allowed) > 1;
}

// One thread that waits for a task, runs it and says so; made on first use.
class Helper {
public:
    Helper()
        : thread_([this](std::stop_token stop) { Serve(stop); }) {}

    // Runs task on the helper while the caller goes on; Wait() for its end.
    void Start(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        task_ = std::move(task);
        done_ = false;
        wake_.notify_one();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_; });
    }
    // Only one caller at a time may hand work over; a second one does its rows alone.
    std::mutex& Owner() { return owner_; }

private:
    void Serve(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, stop, [this] { return bool(task_); });
            if (stop.stop_requested()) return;
            std::function<void()> task = std::move(task_);
            task_ = nullptr;
            lock.unlock();
            task();
            lock.lock();
            done_ = true;
            finished_.notify_all();
        }
    }

    std::mutex owner_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable finished_;
    std::function<void()> task_;
    bool done_ = true;
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

Helper* SharedHelper() {
    static const bool twoProcessors = MayUseSecondProcessor();
    if (!twoProcessors) return nullptr;
    static Helper helper;
    return &helper;
}

}  // namespace

void ForEachRowBand(std::int32_t rows, std::size_t bytesPerRow, const RowBandWork& work) {
    if (rows <= 0) return;
    Helper* helper = rows > 1 && std::size_t(rows) * bytesPerRow >= kSplitBytes ? SharedHelper() : nullptr;
    std::unique_lock<std::mutex> owner;
    if (helper) owner = std::unique_lock(helper->Owner(), std::try_to_lock);
    if (!owner.owns_lock()) return work(0, rows);
    // Both threads take bands of rows in turn until none are left, so that they end together
    // even when the hard part of a picture (a detailed photo) lies in one half of it.
    std::atomic<std::int32_t> next{0};
    const auto takeBands = [&work, &next, rows] {
        for (std::int32_t first; (first = next.fetch_add(kBandRows)) < rows;) work(first, std::min(first + kBandRows, rows));
    };
    helper->Start(takeBands);
    takeBands();
    helper->Wait();
}

void RunBeside(const std::function<void()>& beside, const std::function<void()>& here) {
    Helper* helper = SharedHelper();
    std::unique_lock<std::mutex> owner;
    if (helper) owner = std::unique_lock(helper->Owner(), std::try_to_lock);
    if (!owner.owns_lock()) {
        beside();
        return here();
    }
    helper->Start([&beside] { beside(); });
    try {
        here();
    } catch (...) {
        helper->Wait();
        throw;
    }
    helper->Wait();
}

void PrepareRowBands() {
    Helper* helper = SharedHelper();
    if (!helper) return;
    const std::unique_lock owner(helper->Owner(), std::try_to_lock);
    if (!owner.owns_lock()) return;  // a picture is being converted: the helper is ready
    helper->Start([] {});
    helper->Wait();
}

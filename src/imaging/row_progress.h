// How many rows of a picture are finished, counted in the order they are made: from the top
// (as a GIF stores them) or from the bottom (as a BMP file does). One side makes the rows and
// says so, another reads each row once it is there, and while it waits it may make rows too.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

enum class RowOrder { TopFirst, BottomFirst };

class RowProgress {
public:
    explicit RowProgress(RowOrder order = RowOrder::TopFirst) : order_(order) {}

    RowOrder Order() const { return order_; }

    // Rows 0 to rows - 1, in the order made, are finished (the count never goes down).
    void Finished(std::int32_t rows) {
        ready_.store(rows, std::memory_order_release);
        ready_.notify_all();
    }
    // Blocks until at least `rows` rows are finished; returns how many are. While it waits,
    // the reader's thread does a share of the making (see HelpWith).
    std::int32_t WaitFor(std::int32_t rows) const {
        for (;;) {
            const std::int32_t ready = ready_.load(std::memory_order_acquire);
            if (ready >= rows) return ready;
            if (help_ && help_()) continue;
            ready_.wait(ready, std::memory_order_acquire);
        }
    }

    // `makeSome` makes one more part of the rows on the calling thread and returns true, or
    // false when no part is left to take; empty: the waiter only waits.
    void HelpWith(std::function<bool()> makeSome) { help_ = std::move(makeSome); }

private:
    std::atomic<std::int32_t> ready_{0};
    RowOrder order_;
    std::function<bool()> help_;
};

// How many rows of a picture, counted from the top, are finished: one thread makes the rows
// in order and says so, another reads each row once it is there.
#pragma once

#include <atomic>
#include <cstdint>

class RowProgress {
public:
    // Rows 0 to rows - 1 are finished (the count never goes down).
    void Finished(std::int32_t rows) {
        ready_.store(rows, std::memory_order_release);
        ready_.notify_all();
    }
    // Blocks until at least `rows` rows are finished; returns how many are.
    std::int32_t WaitFor(std::int32_t rows) const {
        for (;;) {
            const std::int32_t ready = ready_.load(std::memory_order_acquire);
            if (ready >= rows) return ready;
            ready_.wait(ready, std::memory_order_acquire);
        }
    }

private:
    std::atomic<std::int32_t> ready_{0};
};

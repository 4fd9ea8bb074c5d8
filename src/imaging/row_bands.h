// Work on the rows of a picture shared by the calling thread and one helper thread, so a
// shot's conversion uses both cores of a laptop. On a process that may run on one processor
// only, or for small pictures, the caller does all the rows itself and no thread is made.
#pragma once

#include <cstdint>
#include <functional>

// Calls work(first, end) on disjoint bands of rows that together cover 0..rows-1, and
// returns when all are done. work must not throw.
using RowBandWork = std::function<void(std::int32_t first, std::int32_t end)>;
void ForEachRowBand(std::int32_t rows, std::size_t bytesPerRow, const RowBandWork& work);

// Runs `beside` on the helper thread while `here` runs on the calling thread, and returns
// when both are done; where no helper may be used, beside runs first, then here. beside must
// not throw; an error raised by here propagates once beside has ended.
void RunBeside(const std::function<void()>& beside, const std::function<void()>& here);

// Makes the helper thread now and lets it run once, so that the first picture's rows do not
// wait for a thread to be made and its stack to be touched. Safe from any thread.
void PrepareRowBands();

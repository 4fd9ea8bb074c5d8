#include "imaging/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// How often each row was handed out.
std::vector<int> RowVisits(std::int32_t rows, std::size_t bytesPerRow) {
    std::vector<std::atomic<int>> visits(std::size_t(rows > 0 ? rows : 0));
    ForEachRowBand(rows, bytesPerRow, [&](std::int32_t first, std::int32_t end) {
        for (std::int32_t row = first; row < end; ++row) ++visits[std::size_t(row)];
    });
    return std::vector<int>(visits.begin(), visits.end());
}

}  // namespace

TEST(RowBands, EveryRowIsDoneExactlyOnce) {
    struct Case {
        std::int32_t rows;
        std::size_t bytesPerRow;
    };
    // Small pictures stay on the caller; large ones are split, with odd row counts too.
    for (Case c : {Case{0, 4096}, Case{1, 1 << 20}, Case{2, 1 << 20}, Case{3, 1 << 20}, Case{10, 16},
                   Case{1081, 7680}, Case{2160, 15360}}) {
        const std::vector<int> visits = RowVisits(c.rows, c.bytesPerRow);
        ASSERT_EQ(visits.size(), std::size_t(c.rows > 0 ? c.rows : 0));
        for (std::size_t row = 0; row < visits.size(); ++row) ASSERT_EQ(visits[row], 1) << c.rows << " rows, row " << row;
    }
    EXPECT_TRUE(RowVisits(-3, 4096).empty());
}

// Two callers at once (a shot's conversion while another picture is converted): the second
// one does its rows itself instead of waiting for the helper.
TEST(RowBands, CallersAtTheSameTimeEachGetAllTheirRows) {
    std::vector<std::vector<int>> results(4);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < results.size(); ++i)
        callers.emplace_back([&results, i] {
            for (int round = 0; round < 50; ++round) results[i] = RowVisits(777, 4096);
        });
    for (std::thread& t : callers) t.join();
    for (const std::vector<int>& visits : results) {
        ASSERT_EQ(visits.size(), 777u);
        for (int v : visits) ASSERT_EQ(v, 1);
    }
}

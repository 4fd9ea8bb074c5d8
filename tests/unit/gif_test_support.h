// Shared by the GIF tests: random index buffers and a check that a call fails with a
// given error type and exact message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes RandomIndices(std::size_t count, int colors, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, colors - 1);
    Bytes out(count);
    for (auto& b : out) b = std::uint8_t(pick(random));
    return out;
}

// Runs action and expects it to raise Error with exactly this message.
template <class Error, class Action>
void ExpectError(Action&& action, const std::string& message, const std::string& context = {}) {
    try {
        action();
        ADD_FAILURE() << context << ": no error, expected \"" << message << "\"";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), message) << context;
    }
}

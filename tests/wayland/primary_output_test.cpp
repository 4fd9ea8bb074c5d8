/*
 * Checks the rule that picks the primary output: the topmost, then the leftmost of those equally
 * high, then the first by name where places are the same.
 */
#include "platform/wayland/output/primary_output.h"

#include <gtest/gtest.h>

namespace {

struct Layout {
    const char* what;
    QList<OutputPlace> outputs;
    // An index into the outputs in the order listed; nullopt for an empty list.
    std::optional<qsizetype> primary;
};

class PrimaryOutputRule : public testing::TestWithParam<Layout> {};

TEST_P(PrimaryOutputRule, IsTheTopLeftOutputWhateverOrderTheyAreListedIn) {
    const Layout& layout = GetParam();
    EXPECT_EQ(PrimaryOutputIndex(layout.outputs), layout.primary) << layout.what;
}

// In the stacked case the upper output starts further right (320 against 0), so height must count
// before the left edge. Tests are named by index because the descriptions hold spaces, which
// GoogleTest does not take in names.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PrimaryOutputRule,
    testing::Values(
        Layout{"none", {}, std::nullopt},
        Layout{"one away from the origin", {{"DP-1", {1920, 0, 1920, 1080}}}, 0},
        Layout{"the second listed at the origin",
               {{"HEADLESS-2", {1920, 0, 1920, 1080}}, {"HEADLESS-1", {0, 0, 1920, 1080}}}, 1},
        Layout{"stacked: the upper one",
               {{"HDMI-A-1", {0, 1080, 1920, 1080}}, {"eDP-1", {320, 0, 1280, 800}}}, 1},
        Layout{"same row: the left one, left of the origin",
               {{"DP-2", {0, 0, 1920, 1080}}, {"DP-1", {-1280, 0, 1280, 1024}}}, 1},
        Layout{"mirrored: the first by name",
               {{"HEADLESS-2", {0, 0, 1920, 1080}}, {"HEADLESS-1", {0, 0, 1920, 1080}}}, 1}),
    [](const testing::TestParamInfo<Layout>& info) { return "case" + std::to_string(info.index); });

}  // namespace

#include "users/HistoryFigures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

namespace vexamo {
namespace {

struct FiguresCase {
    const char* label;
    HistoryEntry entry;
    bool penalty;
    int divisor;
    EntryFigures expected;
};

// Failures name the case, not its bytes.
void PrintTo(const FiguresCase& c, std::ostream* os) {
    *os << c.label;
}

const FiguresCase kFigures[] = {
    // 7 right and 3 wrong of 10, one right answer lost for every 3 wrong: 7 - 1 = 6.
    {"PenaltyOn", {10, 7, 3}, true, 3, {70, 30, 6, 60}},
    {"PenaltyOff", {10, 7, 3}, false, 3, {70, 30, 7, 70}},
    // 1 - 9/3 = -2: negative marks stay negative here.
    {"NegativeMark", {10, 1, 9}, true, 3, {10, 90, -2, -20}},
    // Truncation toward zero: -1 * 100 / 7 is -14, not -15.
    {"NegativeTruncatesTowardZero", {7, 0, 5}, true, 4, {0, 71, -1, -14}},
    {"PercentagesTruncate", {3, 1, 2}, true, 3, {33, 66, 1, 33}},
    {"DivisorOne", {4, 2, 2}, true, 1, {50, 50, 0, 0}},
    {"DivisorAboveWrong", {20, 10, 9}, true, 10, {50, 45, 10, 50}},
    {"UnansweredCountInTheDenominator", {10, 5, 0}, true, 3, {50, 0, 5, 50}},
    {"LargestCounts", {254, 254, 0}, true, 3, {100, 0, 254, 100}},
    // Only a damaged file holds a test with nothing presented: it draws zeros.
    {"NothingPresented", {0, 5, 3}, true, 3, {0, 0, 0, 0}},
    // The window never passes a divisor below 1, but nothing may divide by 0 anyway.
    {"DivisorZeroTakenAsOne", {10, 7, 3}, true, 0, {70, 30, 4, 40}},
};

class EntryFiguresTest : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(EntryFiguresTest, ComputesPercentagesMarkAndMarkOver100) {
    const FiguresCase& c = GetParam();
    const EntryFigures f = ComputeEntryFigures(c.entry, c.penalty, c.divisor);
    EXPECT_EQ(f.correctPercent, c.expected.correctPercent);
    EXPECT_EQ(f.wrongPercent, c.expected.wrongPercent);
    EXPECT_EQ(f.mark, c.expected.mark);
    EXPECT_EQ(f.markOver100, c.expected.markOver100);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryFiguresTest, ::testing::ValuesIn(kFigures),
                         [](const auto& info) { return std::string(info.param.label); });

struct DivisorCase {
    const char* text;
    std::optional<int> expected;
};

TEST(PenaltyDivisor, AcceptsOnlyDigitsFrom1To100) {
    const DivisorCase cases[] = {
        {"3", 3},   {"1", 1},    {"100", 100}, {"007", 7},          {"", {}},   {"0", {}},
        {"00", {}}, {"101", {}}, {"-3", {}},   {"+3", {}},          {" 3", {}}, {"3 ", {}},
        {"x", {}},  {"3a", {}},  {"1000", {}}, {"99999999999", {}},
    };
    for (const DivisorCase& c : cases)
        EXPECT_EQ(ParsePenaltyDivisor(c.text), c.expected) << '"' << c.text << '"';
}

struct ReplayCase {
    const char* label;
    std::vector<HistoryEntry> entries;
    bool penalty;
    int divisor;
    std::vector<int> averages; // after each entry
};

// Failures name the case, not its bytes.
void PrintTo(const ReplayCase& c, std::ostream* os) {
    *os << c.label;
}

const ReplayCase kReplays[] = {
    {"OneTest", {{10, 7, 3}}, true, 3, {60}},
    {"OneTestNoPenalty", {{10, 7, 3}}, false, 3, {70}},
    // 60, then (60 - 20) / 2 = 20: the negative mark counts as it is.
    {"NegativeMarkCountsInTheAverage", {{10, 7, 3}, {10, 1, 9}}, true, 3, {60, 20}},
    // -20, then (-20 + 7) / 2 = -6.5 gives -6 (toward zero, not -7), then -13 / 3 gives -4.
    {"NegativeAverageTruncatesTowardZero",
     {{10, 1, 9}, {100, 7, 0}, {10, 0, 0}},
     true,
     3,
     {-20, -6, -4}},
    // A test with nothing presented draws zeros but still counts.
    {"NothingPresentedCounts", {{10, 8, 0}, {0, 0, 0}}, true, 3, {80, 40}},
};

class ReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ReplayTest, RunningAverageAfterEachEntry) {
    const ReplayCase& c = GetParam();
    HistoryReplay replay;
    replay.Start(c.entries);
    EXPECT_EQ(replay.Count(), static_cast<int>(c.entries.size()));
    std::vector<int> averages;
    while (!replay.Finished()) {
        const HistoryReplay::Step step = replay.Next(c.penalty, c.divisor);
        EXPECT_EQ(step.drawn, replay.Drawn());
        averages.push_back(step.average);
    }
    EXPECT_EQ(averages, c.averages);
    EXPECT_EQ(replay.Drawn(), replay.Count());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayTest, ::testing::ValuesIn(kReplays),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(HistoryReplay, StartAgainResetsTheSumAndPosition) {
    HistoryReplay replay;
    replay.Start({{10, 10, 0}, {10, 10, 0}});
    replay.Next(true, 3);
    replay.Start({{10, 0, 0}});
    EXPECT_EQ(replay.Drawn(), 0);
    const auto step = replay.Next(true, 3);
    EXPECT_EQ(step.average, 0);
    EXPECT_EQ(step.drawn, 1);
    EXPECT_TRUE(replay.Finished());
    replay.Clear();
    EXPECT_EQ(replay.Count(), 0);
    EXPECT_TRUE(replay.Finished());
}

TEST(HistoryReplay, SumPastThe32BitRangeAveragesExactly) {
    // Sane entries give at most 100 over 100: a 32-bit sum would need over 21 million of them.
    // A damaged entry with more right answers than presented gives 255 * 100 / 1 = 25,500, so
    // 90,000 of them sum to 2,295,000,000, past INT32_MAX (2,147,483,647).
    static_assert(90000LL * 25500 > std::numeric_limits<std::int32_t>::max());
    std::vector<HistoryEntry> entries(90000, HistoryEntry{1, 255, 0});
    entries.push_back({1, 0, 0});
    HistoryReplay replay;
    replay.Start(entries);
    HistoryReplay::Step step;
    for (int i = 0; i < 90000; ++i)
        step = replay.Next(false, 3);
    ASSERT_EQ(step.figures.markOver100, 25500);
    EXPECT_EQ(step.average, 25500);
    step = replay.Next(false, 3);
    EXPECT_EQ(step.average, static_cast<int>(2295000000LL / 90001)); // 25,499
    EXPECT_EQ(step.drawn, 90001);
    EXPECT_TRUE(replay.Finished());
}

} // namespace
} // namespace vexamo

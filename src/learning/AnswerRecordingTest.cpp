// The rows a test writes: their fields, and what happens when the store refuses them.

#include "learning/AnswerRecording.h"

#include "learning/FailedTestSupport.h"

#include "../../tests/support/LearningStores.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {

using namespace failedtest;
using vexamo::testing::TempDir;

// The user and subject strings are byte strings in the record's encoding, compared byte for byte
// below.
const RecordingContext kContext{"Jos\xE9", "Auxiliar", LearningMode::Failed,
                                "00000000-0000-4000-8000-00000000000a"};

ShownQuestion Shown(std::uint8_t correct, std::uint8_t given, int answers = 4) {
    ShownQuestion shown;
    shown.subject = "Matem\xE1ticas";
    shown.questionNumber = 12;
    shown.position = 3;
    shown.questionKey = std::string(64, 'c');
    shown.answerCount = answers;
    shown.correct = correct;
    shown.given = given;
    shown.seconds = 7.5;
    shown.atMs = Noon(2) + given; // rows read back in the order given
    return shown;
}

TEST(AnswerRecording, ARowCarriesTheTestAndTheShowing) {
    // Key index 2 and given index 4 of a five-answer question give the letters C and E.
    const auto row = MakeAnswerRow(kContext, Shown(2, 4, 5));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id.size(), 36u);
    EXPECT_EQ(row->user, "Jos\xE9");
    EXPECT_EQ(row->questionKey, std::string(64, 'c'));
    EXPECT_EQ(row->subject, "Matem\xE1ticas");
    EXPECT_EQ(row->examType, "Auxiliar");
    EXPECT_EQ(row->questionNumber, 12);
    EXPECT_EQ(row->testId, kContext.testId);
    EXPECT_EQ(row->position, 3);
    EXPECT_EQ(row->answerCount, 5);
    EXPECT_EQ(row->right, 'C');
    EXPECT_EQ(row->chosen, 'E');
    EXPECT_EQ(row->seconds, 7.5);
    EXPECT_EQ(row->mode, LearningMode::Failed);
    EXPECT_EQ(row->answeredAtMs, Noon(2) + 4);
    // Two rows made from the same showing still get different ids.
    EXPECT_NE(MakeAnswerRow(kContext, Shown(2, 4, 5))->id, row->id);
}

TEST(AnswerRecording, LettersAndWhatCannotBeRecorded) {
    struct Case {
        std::uint8_t correct, given;
        int answers;
        bool recorded;
        char right, chosen;
    };
    // Key index 4 of a four-answer question and indexes 254 and 255 are all past the usable
    // letters, so none of them yields a row.
    for (const Case& c : std::vector<Case>{{0, 0, 4, true, 'A', 'A'},
                                           {3, 255, 4, true, 'D', kBlankAnswer},
                                           {1, 0, 4, true, 'B', 'A'},
                                           {4, 4, 4, false, 0, 0},   // "e" of four answers
                                           {254, 0, 4, false, 0, 0}, // no usable key letter
                                           {255, 0, 4, false, 0, 0}}) {
        const auto row = MakeAnswerRow(kContext, Shown(c.correct, c.given, c.answers));
        ASSERT_EQ(row.has_value(), c.recorded) << int(c.correct);
        if (row) {
            EXPECT_EQ(row->right, c.right);
            EXPECT_EQ(row->chosen, c.chosen);
            // Only the given index 255 becomes kBlankAnswer, so IsBlank holds for it alone.
            EXPECT_EQ(row->IsBlank(), c.given == 255);
        }
    }
    ShownQuestion keyless = Shown(0, 0);
    keyless.questionKey.clear();
    EXPECT_FALSE(MakeAnswerRow(kContext, keyless));
}

TEST(AnswerRecording, RefusedRowsWaitForTheNextWriteAndNothingIsLost) {
    TempDir dir;
    const auto real = OpenStore(dir.Path());
    ASSERT_NE(real, nullptr);
    // Wraps the real store: while refuse is set, its writes fail with the given message.
    testing::WriteRefusingStore store(*real, "disco lleno");
    store.refuse = false;
    AnswerRecorder recorder(&store);

    ASSERT_TRUE(recorder.Add(*MakeAnswerRow(kContext, Shown(0, 0))));
    store.refuse = true;
    // Each refused Add leaves its row queued, so two refusals leave two rows pending.
    EXPECT_FALSE(recorder.Add(*MakeAnswerRow(kContext, Shown(0, 1))));
    EXPECT_FALSE(recorder.Add(*MakeAnswerRow(kContext, Shown(0, 2))));
    EXPECT_EQ(recorder.Pending(), 2u);
    EXPECT_EQ(recorder.ErrorText(), "disco lleno");
    store.refuse = false;
    // Once writes are accepted again, this single Add sends the two waiting rows along with its
    // own.
    EXPECT_TRUE(recorder.Add(*MakeAnswerRow(kContext, Shown(0, 255))));
    EXPECT_EQ(recorder.Pending(), 0u);
    EXPECT_TRUE(recorder.Flush());

    std::vector<AnswerRow> rows;
    // Reads from the real store, not the wrapper, so the check sees what actually landed.
    ASSERT_TRUE(real->Rows({"Jos\xE9", {}, INT64_MIN}, rows));
    ASSERT_EQ(rows.size(), 4u);
    std::string chosen;
    for (const AnswerRow& r : rows)
        chosen += r.IsBlank() ? '-' : r.chosen;
    // The rows sit 0, 1, 2 and 255 ms after noon, so in time order they read A, B, C and then the
    // blank.
    EXPECT_EQ(chosen, "ABC-");

    // Without a store Add returns false and keeps nothing.
    AnswerRecorder none;
    EXPECT_FALSE(none.Add(*MakeAnswerRow(kContext, Shown(0, 0))));
    EXPECT_EQ(none.Pending(), 0u);
}

} // namespace
} // namespace vexamo

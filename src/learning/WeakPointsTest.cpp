// "Puntos débiles": the Wilson interval and the expected points lost on hand-worked cases, the
// last 30 days, the questions failed most, and finding those questions in a real bank by key.

#include "learning/WeakPoints.h"
#include "learning/SubjectKeys.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "learning/SqliteStore.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"

#include "../../tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace vexamo {
namespace {

using testing::TempDir;

constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kNow = 1'790'000'000'000; // an instant in 2026

// The decimal number is padded with leading zeros to 64 characters. Each question number then
// gives its own key, and the same number always gives the same key.
std::string KeyOf(int n) {
    std::string key = std::to_string(n);
    return std::string(64 - key.size(), '0') + key;
}

// One answer: right when `right`, else wrong (or blank with `blank`).
AnswerRow Answer(std::string subject, int question, bool right, std::int64_t atMs,
                 std::string test = "t1", LearningMode mode = LearningMode::General,
                 bool blank = false) {
    // The right letter is always C. A right answer chooses C, a blank chooses the blank marker,
    // and any other wrong answer chooses A.
    AnswerRow row;
    row.id = NewUuid();
    row.user = "Ana";
    row.questionKey = KeyOf(question);
    row.subject = std::move(subject);
    row.examType = "Auxiliar";
    row.questionNumber = question;
    row.testId = std::move(test);
    row.right = 'C';
    row.chosen = right ? 'C' : blank ? kBlankAnswer : 'A';
    row.mode = mode;
    row.answeredAtMs = atMs;
    return row;
}

// `right` right answers and `wrong` wrong ones of `subject`, on distinct questions from `first`.
void Add(std::vector<AnswerRow>& rows, const std::string& subject, int right, int wrong,
         int first = 0, std::int64_t atMs = kNow - kDay) {
    // The first `right` questions are answered right and the rest wrong. All are answered at one
    // instant, by default a day before kNow, so they fall in the recent span.
    for (int i = 0; i < right + wrong; ++i)
        rows.push_back(Answer(subject, first + i, i < right, atMs));
}

// Worked example for 2 of 5: the centre is (0.4 + 1.96²/10) / (1 + 1.96²/5) ≈ 0.4435 and the
// half-width is about 0.3258, giving 0.1176 to 0.7693. The 5e-5 tolerance allows for expected
// values given to four decimals.
TEST(WilsonShare, HandWorkedIntervals) {
    struct Case {
        int right, answers;
        double share, low, high;
    } const cases[] = {
        {2, 5, 0.4, 0.1176, 0.7693},  // 11.8 % – 76.9 %
        {8, 20, 0.4, 0.2188, 0.6134}, // 21.9 % – 61.3 %
        {0, 10, 0.0, 0.0, 0.2775},    // nothing right: the low end is 0, not below
        {10, 10, 1.0, 0.7225, 1.0},   // everything right: the high end is 1, not above
        {1, 1, 1.0, 0.2065, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.right << " de " << c.answers);
        const Share s = WilsonShare(c.right, c.answers);
        EXPECT_TRUE(s.Known());
        EXPECT_NEAR(s.share, c.share, 1e-9);
        EXPECT_NEAR(s.low, c.low, 5e-5);
        EXPECT_NEAR(s.high, c.high, 5e-5);
    }
    // With no answers, only Known() and the share are checked here.
    const Share none = WilsonShare(0, 0);
    EXPECT_FALSE(none.Known());
    EXPECT_EQ(none.share, 0);
}

TEST(WeakPoints, ASubjectDrawnTwentyTimesOutranksOneDrawnTwice) {
    // Constitución: 12 of 20 right, drawn 20 → 0.4 × 20 = 8 points.
    // Inglés: 0 of 4 right, drawn 2 → 1.0 × 2 = 2 points, though it is answered far worse.
    // Informática: drawn 5, never answered → unknown, last. Archivo: drawn 0 → 0 points.
    const std::vector<ExamDraw> exam = {
        {"Inglés", 2}, {"Informática", 5}, {"Constitución", 20}, {"Archivo", 0}};
    std::vector<AnswerRow> rows;
    Add(rows, "Constitución", 12, 8);
    Add(rows, "Inglés", 0, 4, 100);
    // Archivo has one of two wrong, yet with 0 drawn it costs 0.5 × 0 = 0 points. A known loss of
    // 0 still ranks above Informática's unknown loss.
    Add(rows, "Archivo", 1, 1, 200);
    Add(rows, "Otra materia", 0, 9, 300); // not in this exam type

    const WeakPointsReport report = ComputeWeakPoints(exam, rows, kNow);
    // 26 = 20 Constitución + 4 Inglés + 2 Archivo. The 9 rows of the other subject are not
    // counted.
    EXPECT_EQ(report.answers, 26);
    ASSERT_EQ(report.subjects.size(), 4u);
    struct Expected {
        const char* subject;
        int drawn, answers, right;
        std::optional<double> loss;
    } const expected[] = {
        {"Constitución", 20, 20, 12, 8.0},
        {"Inglés", 2, 4, 0, 2.0},
        {"Archivo", 0, 2, 1, 0.0},
        {"Informática", 5, 0, 0, std::nullopt},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const SubjectWeakness& w = report.subjects[i];
        SCOPED_TRACE(expected[i].subject);
        EXPECT_EQ(w.subject, expected[i].subject);
        EXPECT_EQ(w.drawn, expected[i].drawn);
        EXPECT_EQ(w.overall.answers, expected[i].answers);
        EXPECT_EQ(w.overall.right, expected[i].right);
        ASSERT_EQ(w.expectedLoss.has_value(), expected[i].loss.has_value());
        if (w.expectedLoss) {
            EXPECT_NEAR(*w.expectedLoss, *expected[i].loss, 1e-9);
        }
    }
    // These are the Wilson bounds for 12 of 20 with share 0.6.
    EXPECT_NEAR(report.subjects[0].overall.low, 0.3866, 5e-5); // 12 of 20
    EXPECT_NEAR(report.subjects[0].overall.high, 0.7812, 5e-5);
}

TEST(WeakPoints, EqualLossesGoToTheSubjectDrawnMoreThenToCatalogueOrder) {
    // All three lose 2 points: 1 of 2 right drawn 4; 0 of 1 right drawn 2 (twice).
    const std::vector<ExamDraw> exam = {{"B", 2}, {"C", 2}, {"A", 4}};
    std::vector<AnswerRow> rows;
    Add(rows, "A", 1, 1);
    Add(rows, "B", 0, 1, 10);
    Add(rows, "C", 0, 1, 20);
    const WeakPointsReport report = ComputeWeakPoints(exam, rows, kNow);
    ASSERT_EQ(report.subjects.size(), 3u);
    // A leads because it is drawn 4 times. B and C are drawn twice each, so their order comes from
    // the exam list, where B comes before C.
    EXPECT_EQ(report.subjects[0].subject, "A");
    EXPECT_EQ(report.subjects[1].subject, "B");
    EXPECT_EQ(report.subjects[2].subject, "C");
}

TEST(WeakPoints, TheLast30DaysAgainstTheTimeBefore) {
    const std::vector<ExamDraw> exam = {{"Historia", 10}};
    std::vector<AnswerRow> rows;
    rows.push_back(Answer("Historia", 1, false, kNow - 60 * kDay));
    // The recent span starts at exactly now minus 30 days. One millisecond earlier counts as
    // earlier, and an answer at now itself counts as recent.
    rows.push_back(Answer("Historia", 2, false, kNow - 30 * kDay - 1)); // just before
    rows.push_back(Answer("Historia", 3, true, kNow - 30 * kDay));      // the first instant in
    rows.push_back(Answer("Historia", 4, true, kNow - kDay));
    rows.push_back(Answer("Historia", 5, false, kNow));
    const SubjectWeakness w = ComputeWeakPoints(exam, rows, kNow).subjects.at(0);
    EXPECT_EQ(w.earlier.answers, 2);
    EXPECT_EQ(w.earlier.right, 0);
    EXPECT_EQ(w.recent.answers, 3);
    EXPECT_EQ(w.recent.right, 2);
    EXPECT_EQ(w.overall.answers, 5);
    // Overall, 2 of 5 are right, so the share is 0.4 and the loss is (1 − 0.4) × 10 = 6.
    EXPECT_NEAR(*w.expectedLoss, 0.6 * 10, 1e-9);
}

TEST(WeakPoints, AQuestionAskedAgainInsideATestOfFailedQuestionsCountsByItsFirstAnswer) {
    const std::vector<ExamDraw> exam = {{"Historia", 10}};
    std::vector<AnswerRow> rows;
    // Test of failed questions f1: question 1 wrong, asked again and right; question 2 right.
    rows.push_back(Answer("Historia", 1, false, kNow - 50, "f1", LearningMode::Failed));
    rows.push_back(Answer("Historia", 2, true, kNow - 40, "f1", LearningMode::Failed));
    rows.push_back(Answer("Historia", 1, true, kNow - 30, "f1", LearningMode::Failed));
    // The same question in two other tests counts in each.
    rows.push_back(Answer("Historia", 1, true, kNow - 20, "g1"));
    rows.push_back(Answer("Historia", 1, false, kNow - 10, "g2"));
    const WeakPointsReport report = ComputeWeakPoints(exam, rows, kNow);
    // Four answers count: f1 gives two (question 1 by its first, wrong answer, and question 2),
    // and g1 and g2 give one each. The right ones are question 2 in f1 and question 1 in g1.
    EXPECT_EQ(report.answers, 4);
    EXPECT_EQ(report.subjects[0].overall.answers, 4);
    EXPECT_EQ(report.subjects[0].overall.right, 2);
    ASSERT_EQ(report.mostFailed.size(), 1u);
    // Question 1 fails in f1 and g2, and it is answered in f1, g1 and g2.
    EXPECT_EQ(report.mostFailed[0].failures, 2);
    EXPECT_EQ(report.mostFailed[0].answers, 3);
}

TEST(WeakPoints, TheTwentyQuestionsFailedMostWithHowOften) {
    const std::vector<ExamDraw> exam = {{"Historia", 10}, {"Inglés", 5}};
    std::vector<AnswerRow> rows;
    // Question q (1..25) of Historia is failed q times, the oldest failures first.
    for (int q = 1; q <= 25; ++q)
        for (int k = 0; k < q; ++k)
            rows.push_back(
                Answer("Historia", q, false, kNow - (100 - k) * kDay, "t" + std::to_string(k)));
    // Two questions failed 3 times each: the one failed last comes first. A blank counts.
    for (int k = 0; k < 3; ++k) {
        rows.push_back(Answer("Inglés", 500, false, kNow - 10 * kDay + k, "u" + std::to_string(k),
                              LearningMode::Specific, k == 2));
        rows.push_back(Answer("Inglés", 501, false, kNow - 20 * kDay + k, "v" + std::to_string(k)));
    }
    // Answered right many times, never failed: not in the list. Another exam's subject: neither.
    for (int k = 0; k < 40; ++k) {
        rows.push_back(Answer("Inglés", 600, true, kNow - k, "w" + std::to_string(k)));
        rows.push_back(Answer("Fuera", 700, false, kNow - k, "x" + std::to_string(k)));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const AnswerRow& a, const AnswerRow& b) {
        return a.answeredAtMs < b.answeredAtMs;
    });

    const WeakPointsReport report = ComputeWeakPoints(exam, rows, kNow);
    ASSERT_EQ(report.mostFailed.size(), kMostFailedCount);
    std::vector<std::pair<std::string, int>> got;
    for (const FailedQuestion& q : report.mostFailed)
        got.emplace_back(q.key, q.failures);
    std::vector<std::pair<std::string, int>> want;
    // Questions 25 down to 6 fill all 20 places. The two Inglés questions, with 3 failures each,
    // rank below question 6 and are left out.
    for (int q = 25; q >= 6; --q)
        want.emplace_back(KeyOf(q), q);
    EXPECT_EQ(got, want);

    // With fewer failed questions the two Inglés ones meet: failed last first.
    std::vector<AnswerRow> few;
    // This keeps only Historia questions 1 and 2, plus every Inglés and Fuera row.
    for (const AnswerRow& r : rows)
        if (r.subject != "Historia" || r.questionNumber <= 2)
            few.push_back(r);
    const std::vector<FailedQuestion> list = ComputeWeakPoints(exam, few, kNow).mostFailed;
    ASSERT_EQ(list.size(), 4u);
    // Question 500 beats 501 on equal failures because its last failure is about ten days later.
    EXPECT_EQ(list[0].key, KeyOf(500));
    EXPECT_EQ(list[0].subject, "Inglés");
    EXPECT_EQ(list[0].failures, 3);
    // The latest failure of 500 is its blank answer at k = 2, so a blank counts as a failure.
    EXPECT_EQ(list[0].lastFailedMs, kNow - 10 * kDay + 2);
    EXPECT_EQ(list[1].key, KeyOf(501));
    EXPECT_EQ(list[2].key, KeyOf(2));
    EXPECT_EQ(list[3].key, KeyOf(1));
}

TEST(WeakPoints, TheLatestRowSaysWhereAQuestionIsNow) {
    // The question moved from number 4 to number 9 (a question was inserted before it).
    const std::vector<ExamDraw> exam = {{"Historia", 10}};
    std::vector<AnswerRow> rows;
    AnswerRow old = Answer("Historia", 4, false, kNow - 5 * kDay, "a");
    AnswerRow now = Answer("Historia", 4, true, kNow - kDay, "b");
    now.questionNumber = 9;
    rows = {old, now};
    const WeakPointsReport report = ComputeWeakPoints(exam, rows, kNow);
    ASSERT_EQ(report.mostFailed.size(), 1u);
    // The number comes from the latest row, "b", even though that answer was right. The last
    // failure time comes from "a", the only wrong one.
    EXPECT_EQ(report.mostFailed[0].number, 9);
    EXPECT_EQ(report.mostFailed[0].lastFailedMs, kNow - 5 * kDay);
}

// ---- With the real store and a real bank ----

class WeakPointsBank : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(catalogue_.LoadOrCreate()) << catalogue_.ErrorString();
        // The store is a SQLite file inside the same temporary directory as the catalogue.
        auto opened = OpenSqliteStore(dir_.Path() / "aprendizaje.sqlite");
        ASSERT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
        store_ = std::move(opened.store);
    }

    // A subject holding these statements (answers "uno" .. "cuatro", key A), included in the
    // first exam type with `drawn` questions.
    int MakeSubject(const std::string& name, const std::vector<std::string>& statements,
                    int drawn = 5) {
        // The catalogue names subjects in Windows-1252, so names are converted before they are
        // added and looked up.
        const std::string cp = Utf8ToCp1252(name);
        EXPECT_TRUE(catalogue_.AddSubject(cp, 0)) << catalogue_.ErrorString();
        const int subject = catalogue_.FindSubject(cp);
        WriteQuestions(subject, statements);
        EXPECT_TRUE(catalogue_.SetSubjectInExam(drawn, subject, 0));
        return subject;
    }
    // Every record has the same four answers and key A. Only the statement differs, which lets
    // KeyOfStatement rebuild the same bytes. The index is rebuilt from the new file before the
    // catalogue is reloaded.
    void WriteQuestions(int subject, const std::vector<std::string>& statements) {
        std::string bytes;
        for (const std::string& s : statements)
            bytes += BuildQuestionRecord(
                QuestionRecord{Utf8ToCp1252(s), {"uno", "dos", "tres", "cuatro"}, "A"});
        const SubjectPaths paths = PathsOf(catalogue_, subject);
        ASSERT_TRUE(WriteFileAtomically(paths.questionFile, bytes, kHiddenFileMode));
        ASSERT_TRUE(RebuildIndex(catalogue_, subject));
        ASSERT_TRUE(catalogue_.LoadCatalogue());
    }
    static std::string KeyOfStatement(const std::string& statement) {
        // The key is computed from the record's bytes. So a statement built with the same answers
        // and key gives the key that the bank's record has.
        return KeyText(KeyOfQuestion(BuildQuestionRecord(
            QuestionRecord{Utf8ToCp1252(statement), {"uno", "dos", "tres", "cuatro"}, "A"})));
    }
    FailedQuestion Failed(const std::string& subject, const std::string& statement, int number) {
        FailedQuestion q;
        q.key = KeyOfStatement(statement);
        q.subject = Utf8ToCp1252(subject);
        q.number = number;
        q.failures = 1;
        return q;
    }

    TempDir dir_;
    // Members are initialized in the order they are declared, so dir_ exists before catalogue_
    // takes its path.
    Catalogue catalogue_{dir_.Path()};
    std::unique_ptr<LearningStore> store_;
};

TEST_F(WeakPointsBank, EveryQuestionsKeyIsTheKeyOfItsStoredRecord) {
    const std::vector<std::string> statements = {"¿Primera?", "¿Segunda?", "¿Tercera y última?"};
    const int subject = MakeSubject("Historia", statements);
    const SubjectPaths paths = PathsOf(catalogue_, subject);
    const std::optional<SubjectKeys> keys = ComputeSubjectKeys(paths);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->keys.size(), 3u);
    for (std::uint32_t n = 0; n < 3; ++n) {
        EXPECT_EQ(keys->keys[n], KeyOfStatement(statements[n])) << n;
        EXPECT_EQ(QuestionKeyAt(paths, n), KeyOfStatement(statements[n])) << n;
    }
    EXPECT_EQ(QuestionKeyAt(paths, 3), std::nullopt);
    const std::optional<FileStamp> stamp = QuestionFileStamp(paths);
    ASSERT_TRUE(stamp);
    // The keys carry the question file's size and time. Comparing these with the file is how
    // stored keys are judged current.
    EXPECT_EQ(keys->fileSize, stamp->size);
    EXPECT_EQ(keys->fileTimeNs, stamp->timeNs);
}

TEST_F(WeakPointsBank, FailedQuestionsAreFoundByKeyWhereverTheyAreNow) {
    MakeSubject("Historia", {"¿Cuándo?", "¿Dónde?", "¿Quién?"});
    MakeSubject("Inglés", {"Which one?"});
    const std::vector<FailedQuestion> failed = {
        Failed("Historia", "¿Dónde?", 1),   // where its row says
        Failed("Historia", "¿Quién?", 0),   // moved: found among the subject's keys
        Failed("Historia", "¿Cómo?", 2),    // no longer in the bank
        Failed("Geografía", "¿Dónde?", 1),  // its subject is gone
        Failed("Inglés", "Which one?", 57), // a number past the end
    };
    // "¿Cómo?" has no key in Historia. Geografía is not in the catalogue, so FindSubject fails.
    // For "Which one?", number 57 has no key, so the search through the key list finds it at 0.
    const std::vector<FoundQuestion> found = FindFailedQuestions(catalogue_, failed, nullptr);
    ASSERT_EQ(found.size(), failed.size());
    struct Expected {
        bool found;
        std::uint32_t number;
        const char* text;
    } const expected[] = {{true, 1, "¿Dónde?"},
                          {true, 2, "¿Quién?"},
                          {false, 0, ""},
                          {false, 0, ""},
                          {true, 0, "Which one?"}};
    for (std::size_t i = 0; i < failed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].found, expected[i].found);
        if (!expected[i].found)
            continue;
        EXPECT_EQ(found[i].number, expected[i].number);
        EXPECT_EQ(Cp1252ToUtf8(found[i].text), expected[i].text);
    }
}

TEST_F(WeakPointsBank, StoredKeysAreUsedOnlyWhileTheQuestionFileIsAsTheyWereComputedFrom) {
    const int subject = MakeSubject("Historia", {"¿Uno?", "¿Dos?", "¿Tres?"});
    const SubjectPaths paths = PathsOf(catalogue_, subject);
    SubjectKeys stored = *ComputeSubjectKeys(paths);
    // A store that claims "¿Uno?" is question 2: what the store says is what is used.
    std::swap(stored.keys[0], stored.keys[2]);
    ASSERT_TRUE(store_->SaveSubjectKeys("Historia", stored));
    const std::vector<FailedQuestion> failed = {Failed("Historia", "¿Uno?", 1)};
    EXPECT_EQ(FindFailedQuestions(catalogue_, failed, store_.get()).at(0).number, 2u);

    // Once the file changes, the stored keys no longer count: computed from the file again.
    stored.fileSize += 1;
    ASSERT_TRUE(store_->SaveSubjectKeys("Historia", stored));
    const FoundQuestion fresh = FindFailedQuestions(catalogue_, failed, store_.get()).at(0);
    EXPECT_TRUE(fresh.found);
    EXPECT_EQ(fresh.number, 0u);
    EXPECT_EQ(Cp1252ToUtf8(fresh.text), "¿Uno?");
}

TEST_F(WeakPointsBank, LoadReadsOnlyTheUsersRowsOfTheExamTypesSubjects) {
    MakeSubject("Historia", {"¿Uno?"}, 10);
    MakeSubject("Inglés", {"One?"}, 4);
    std::vector<AnswerRow> rows;
    Add(rows, Utf8ToCp1252("Historia"), 3, 1);
    // Subject names are converted so that rows match the catalogue's Windows-1252 names, which
    // ExamDrawsOf passes on.
    Add(rows, Utf8ToCp1252("Inglés"), 1, 1, 50);
    Add(rows, "Fuera", 0, 5, 100);
    AnswerRow other = Answer("Historia", 1, false, kNow);
    other.user = "Luis";
    rows.push_back(other);
    ASSERT_TRUE(store_->Record(rows)) << store_->ErrorText();

    const std::vector<ExamDraw> exam = ExamDrawsOf(catalogue_, 0);
    ASSERT_EQ(exam.size(), 2u);
    EXPECT_EQ(exam[0].drawn, 10);
    EXPECT_EQ(exam[1].subject, Utf8ToCp1252("Inglés"));
    WeakPointsReport report;
    std::string error;
    ASSERT_TRUE(LoadWeakPoints(*store_, "Ana", exam, kNow, report, error)) << error;
    // 6 = 4 Historia + 2 Inglés answers by Ana. The Fuera rows and Luis's row are not counted.
    EXPECT_EQ(report.answers, 6);
    EXPECT_EQ(report.subjects[0].subject, "Historia"); // 0.25 × 10 = 2.5 against 0.5 × 4 = 2
    EXPECT_NEAR(*report.subjects[0].expectedLoss, 2.5, 1e-9);
    EXPECT_NEAR(*report.subjects[1].expectedLoss, 2.0, 1e-9);

    // Exam type 7 does not exist, so it has no draws.
    EXPECT_TRUE(ExamDrawsOf(catalogue_, 7).empty());
    // Loading with no subjects still succeeds, giving an empty report with no answers.
    ASSERT_TRUE(LoadWeakPoints(*store_, "Ana", {}, kNow, report, error));
    EXPECT_EQ(report.answers, 0);
    EXPECT_TRUE(report.subjects.empty());
}

} // namespace
} // namespace vexamo

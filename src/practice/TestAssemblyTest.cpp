/*
 * Tests the windowless test assembly step by step, from row counts and topic filtering through
 * drawing, ordering and answer orders, then whole assemblies and number parsing. FakeBank keeps
 * counts and asked flags in memory and counts flag lookups. ScriptedRandom returns fixed numbers
 * so a draw can be traced by hand. Topic scans, damaged subjects and catalogue counts that
 * disagree with the index run against real question and index files, which WriteSubject writes
 * into a TempDir and SubjectFilesAccess reads. Assembly tests pass NoQuestionExpected unless the
 * "Sólo hay N preguntas" question is the point of the test.
 */
#include "practice/TestAssembly.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace vexamo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using vexamo::testing::PutLE32;
using vexamo::testing::TempDir;
using vexamo::testing::WriteBytes;

// ---------------------------------------------------------------------------------------------
// Helpers

// Question bank held in memory: counts and asked flags; records every flag lookup.
class FakeBank : public SubjectAccess {
  public:
    // Each subject gets one flag per question, all clear. Subject numbers index counts_ directly,
    // so the subjects are 0 .. counts.size()-1.
    explicit FakeBank(std::vector<std::uint32_t> counts) : counts_(std::move(counts)) {
        flags_.resize(counts_.size());
        for (std::size_t s = 0; s < counts_.size(); ++s)
            flags_[s].assign(counts_[s], false);
    }
    std::uint32_t QuestionCount(int subject) const override {
        // `at` throws for a subject that was not given, so a test that reaches an unexpected
        // subject fails instead of reading garbage.
        return counts_.at(static_cast<std::size_t>(subject));
    }
    bool IsAsked(int subject, std::uint32_t q) override {
        // Every lookup is counted, so a test can prove the draw never consulted the flags (lookups
        // stays 0 without noRepeat).
        ++lookups;
        const auto& f = flags_.at(static_cast<std::size_t>(subject));
        // A question number past the subject's flags counts as asked, like a flagged one.
        const bool asked = q >= f.size() || f[q];
        if (asked)
            ++flaggedLookups;
        return asked;
    }
    void ClearAsked(int subject) override {
        // Records the subject together with the flagged lookups made so far, so a test can check
        // that the clear came exactly at the 31st flagged draw and not earlier.
        clearCalls.push_back({subject, flaggedLookups});
        // With stuckFlags the clear is recorded but the flags stay set, imitating a bank that
        // cannot write; the draw must still end.
        if (!stuckFlags)
            std::fill(flags_[static_cast<std::size_t>(subject)].begin(),
                      flags_[static_cast<std::size_t>(subject)].end(), false);
    }
    QuestionBlock ReadBlock(int, std::uint32_t, std::span<char>) override {
        // These tests use pools without topics, so any read of question text means assembly
        // scanned for topics when none were set.
        ADD_FAILURE() << "the topic scan was not expected here";
        return {};
    }
    std::size_t ReadOffsets(int, std::uint32_t, std::span<std::uint32_t>) override {
        ADD_FAILURE() << "the topic scan was not expected here";
        return 0;
    }
    // No bounds check: q must be below the subject's count.
    void Flag(int subject, std::uint32_t q) { flags_[static_cast<std::size_t>(subject)][q] = true; }
    bool Flagged(int subject, std::uint32_t q) const {
        return flags_[static_cast<std::size_t>(subject)][q];
    }

    // Public counters, read directly by the tests after a draw.
    int lookups = 0;
    int flaggedLookups = 0;
    std::vector<std::pair<int, int>> clearCalls; // (subject, flagged lookups so far)
    bool stuckFlags = false;                     // a ClearAsked that cannot write

  private:
    std::vector<std::uint32_t> counts_;
    std::vector<std::vector<bool>> flags_;
};

// Returns scripted numbers (each taken modulo p), then falls back to 0.
class ScriptedRandom : public RandomSource {
  public:
    // The values are moved into a deque so Below can pop them from the front in the given order.
    explicit ScriptedRandom(std::vector<std::uint32_t> values)
        : values_(values.begin(), values.end()) {}
    std::uint32_t Below(std::uint32_t p) override {
        if (values_.empty())
            return 0;
        const std::uint32_t v = values_.front();
        values_.pop_front();
        // The modulo keeps any scripted value valid for the bound: 5999 with p = 6000 stays 5999,
        // and any value with p = 1 gives 0.
        return v % p;
    }

  private:
    std::deque<std::uint32_t> values_;
};

// Builds one record in the layout the topic scan expects: statement line, one line per answer, a
// key line of "=" and the key, then an empty line, all ending in CRLF. Record("P", {"a","b"}, 'a')
// gives "P\r\na\r\nb\r\n=a\r\n\r\n".
std::string Record(const std::string& question, const std::vector<std::string>& answers, char key) {
    std::string r = question + "\r\n";
    for (const std::string& a : answers)
        r += a + "\r\n";
    r += '=';
    r += key;
    r += "\r\n\r\n";
    return r;
}

// Writes a subject's question file and index from whole records.
SubjectPaths WriteSubject(const TempDir& dir, const std::string& name,
                          const std::vector<std::string>& records) {
    // The third member of SubjectPaths is left empty; only the question file and the index are
    // written.
    SubjectPaths paths{dir / (name + ".txt"), dir / (name + ".bin"), {}};
    // The index is a little-endian 32-bit record count followed by one 32-bit byte offset per
    // record, so 4 + 4n bytes for n records.
    std::string file, index(4 + 4 * records.size(), '\0');
    PutLE32(index, 0, static_cast<std::uint32_t>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Each offset is the file size before its record is appended: the first record starts at
        // 0, the second at the length of the first.
        PutLE32(index, 4 + 4 * i, static_cast<std::uint32_t>(file.size()));
        file += records[i];
    }
    WriteBytes(paths.questionFile, file);
    WriteBytes(paths.indexFile, index);
    return paths;
}

// A general test (specific stays false) over the given rows; forced and num fill
// CheckerNumPreguntas and NumPreguntas, the rest keeps the defaults of TestOptions.
TestOptions General(std::vector<ExamRow> rows, bool forced = false, std::string num = "20") {
    TestOptions o;
    o.rows = std::move(rows);
    o.forceNumber = forced;
    o.numPreguntas = std::move(num);
    return o;
}

// For assemblies that must never ask how to go on with fewer questions: a call fails the test and
// answers No.
ConfirmFewer NoQuestionExpected() {
    return [](const std::string& text, int) {
        ADD_FAILURE() << "unexpected question: " << text;
        return false;
    };
}

// Also checks that the pool is an explicit list, so comparing numbers proves a topic filter was
// actually applied rather than every question being taken.
std::vector<std::uint32_t> Numbers(const CandidatePool& pool) {
    EXPECT_FALSE(pool.everyQuestion);
    return pool.numbers;
}

// ---------------------------------------------------------------------------------------------
// ComputeCounts

struct CountsCase {
    // Row counts, whether NumPreguntas is forced, the forced target, and the expected count per
    // row.
    std::vector<int> rows;
    bool forced;
    int target;
    std::vector<int> expected;
};

class ComputeCountsTest : public ::testing::TestWithParam<CountsCase> {};

// Besides the per-row counts, the total must be the sum of the expected rows.
TEST_P(ComputeCountsTest, SharesAndBalancing) {
    const CountsCase& c = GetParam();
    const DrawCounts counts = ComputeCounts(c.rows, c.forced, c.target);
    EXPECT_EQ(counts.perRow, c.expected);
    int sum = 0;
    for (int v : c.expected)
        sum += v;
    EXPECT_EQ(counts.total, sum);
}

// Tracing {30, 20, 10} to 20: the ratio 1/3 held as a float is slightly above 1/3, so the shares
// come to 10, 6 and 3 (sum 19), and the balancing gives the missing question to the first row: 11,
// 6, 3. For {0, 0} to 3 the ratio is 1, both shares are 0, and the balancing cycles first, second,
// first: 2, 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, ComputeCountsTest,
    ::testing::Values(
        // 0.7 as a 32-bit float lies below 0.7: shares 6, 3, 3, then +1 to the first two rows.
        CountsCase{{10, 5, 5}, true, 14, {7, 4, 3}},
        // A row configured with 0 receives a question from the balancing.
        CountsCase{{0, 3, 3}, true, 7, {1, 3, 3}}, CountsCase{{30, 20, 10}, true, 20, {11, 6, 3}},
        // Not forced: the rows as they are, whatever NumPreguntas says.
        CountsCase{{10, 5, 5}, false, 14, {10, 5, 5}},
        // Forced with rows adding up to 0: ratio 1, everything comes from the balancing.
        CountsCase{{0, 0}, true, 3, {2, 1}},
        // Forced to exactly the rows' sum: unchanged.
        CountsCase{{7, 13}, true, 20, {7, 13}},
        // Forced to 0: nothing.
        CountsCase{{4, 4}, true, 0, {0, 0}},
        // The largest number NumPreguntas can hold, over rows that add up to 0.
        CountsCase{{0, 0, 0}, true, 999999999, {333333333, 333333333, 333333333}},
        CountsCase{{0, 0}, true, 999999999, {500000000, 499999999}}));

// For one question the text switches to the singular and drops the number from its second line;
// from two on it uses the plural with the number repeated.
TEST(FewerCandidatesQuestion, ReadsRightForOneQuestion) {
    EXPECT_EQ(FewerCandidatesQuestion(1), "\nSólo hay 1 pregunta que cumpla los requisitos\n"
                                          "¿Deseas hacer el test de esta pregunta?");
    EXPECT_EQ(FewerCandidatesQuestion(2), "\nSólo hay 2 preguntas que cumplan los requisitos\n"
                                          "¿Deseas hacer el test de estas 2 preguntas?");
}

// With no rows the balancing has no row to give a question to; it must stop with total 0 rather
// than cycle forever.
TEST(ComputeCounts, NoRowsNeverLoops) {
    const DrawCounts counts = ComputeCounts({}, true, 5);
    EXPECT_TRUE(counts.perRow.empty());
    EXPECT_EQ(counts.total, 0);
}

// ---------------------------------------------------------------------------------------------
// Topics

struct TopicCase {
    // The raw EditTemas text, its expected normalised form and the topics it splits into.
    std::string text;
    std::string normalised;
    std::vector<std::string> topics;
};

class TopicNormalisationTest : public ::testing::TestWithParam<TopicCase> {};

// Both functions get the raw text; SplitTopics normalises on its own.
TEST_P(TopicNormalisationTest, NormalisesAndSplits) {
    const TopicCase& c = GetParam();
    EXPECT_EQ(NormaliseTopicText(c.text), c.normalised);
    EXPECT_EQ(SplitTopics(c.text), c.topics);
}

// First case traced: the leading blank and commas go, the blanks before and after each comma go,
// the double comma collapses to one and the trailing comma goes, leaving "ab,cd".
INSTANTIATE_TEST_SUITE_P(Texts, TopicNormalisationTest,
                         ::testing::Values(TopicCase{" , ,ab ,, cd, ", "ab,cd", {"ab", "cd"}},
                                           // Inner double blank and the trailing blank stay.
                                           TopicCase{"  derechos  fundamentales ,  , corona ",
                                                     "derechos  fundamentales,corona ",
                                                     {"derechos  fundamentales", "corona "}},
                                           TopicCase{"rey", "rey", {"rey"}},
                                           // Only blanks and commas: no topic is left.
                                           TopicCase{" , ,, ", "", {}}));

// One subject of five records, written once per test into its own TempDir.
class FilterByTopicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // 0: the topic in capitals in the statement; 1: capitalised, in an answer only;
        // 2: nowhere (its key line is "=c"); 3: lower case in the statement;
        // 4: "constitución" in the last answer.
        paths_ = WriteSubject(
            dir_, "s",
            {Record("Art\xED"
                    "culo 1 de la CONSTITUCI\xD3N",
                    {"a", "b", "c", "d"}, 'a'),
             Record("Pregunta sin tema", {"uno", "la Constituci\xF3n", "tres", "cuatro"}, 'b'),
             Record("Otra pregunta", {"x", "y", "z", "w", "v"}, 'c'),
             Record("Sobre la constituci\xF3n", {"s", "t", "u", "v"}, 'D'),
             Record("Quinta", {"p", "q", "r", "de la constituci\xF3n"}, 'a')});
    }
    // Each call builds a fresh SubjectFilesAccess over the single subject with catalogue count 5,
    // and filters subject 0 with the topic option on.
    CandidatePool Run(const std::string& topics, bool includeAnswers, bool matchCase,
                      std::size_t capacity = kTopicBlockCapacity) {
        SubjectFilesAccess bank({paths_}, {5});
        // The braces follow TopicOptions' field order: enabled, text, includeAnswers, matchCase.
        return FilterByTopics(bank, 0, {true, topics, includeAnswers, matchCase}, capacity);
    }
    TempDir dir_;
    SubjectPaths paths_;
};

// Without matchCase the topic and the text are both folded, so the lower-case and the upper-case
// spelling of the topic find the same four records.
TEST_F(FilterByTopicsTest, CaseFoldingFollowsWindows1252Letters) {
    // Folded: "constitución" finds CONSTITUCIÓN (Ó folded to ó) and Constitución.
    EXPECT_THAT(Numbers(Run("constituci\xF3n", true, false)), ElementsAre(0, 1, 3, 4));
    // Folding applies to the topic too: the upper-case topic gives the same result as the
    // lower-case one.
    EXPECT_THAT(Numbers(Run("CONSTITUCI\xD3N", true, false)), ElementsAre(0, 1, 3, 4));
    // Exact bytes: only the lower-case occurrences.
    EXPECT_THAT(Numbers(Run("constituci\xF3n", true, true)), ElementsAre(3, 4));
}

// With answers off, records 1 and 4, which hold the topic only in an answer, drop out; records 0
// and 3 hold it in their statements, with and without "la" before it.
TEST_F(FilterByTopicsTest, AnswersAreSearchedOnlyWithIncludeAnswers) {
    EXPECT_THAT(Numbers(Run("constituci\xF3n", false, false)), ElementsAre(0, 3));
    EXPECT_THAT(Numbers(Run("la constituci\xF3n", false, false)), ElementsAre(0, 3));
    EXPECT_THAT(Numbers(Run("la constituci\xF3n", true, false)), ElementsAre(0, 1, 3, 4));
}

// "=c" appears only as record 2's key line, and matchCase is on, so no folding is involved;
// finding nothing shows the key line is skipped.
TEST_F(FilterByTopicsTest, KeyLineIsNeverSearched) {
    EXPECT_TRUE(Numbers(Run("=c", true, true)).empty());
    // "v" is an answer of questions 2 and 3; the key line "=D" of question 3 holds no "v".
    EXPECT_THAT(Numbers(Run("=d", true, false)), ElementsAre());
}

// Topics are separated by commas and a record qualifies if it holds any one of them: "quinta" is
// found in record 4's statement and "otra" in record 2's, both after folding.
TEST_F(FilterByTopicsTest, AnyTopicSelects) {
    EXPECT_THAT(Numbers(Run("quinta , otra", false, false)), ElementsAre(2, 4));
    // "sin tema,,  nada" gives the two topics "sin tema" and "nada"; only record 1's statement
    // holds either.
    EXPECT_THAT(Numbers(Run("sin tema,,  nada", false, false)), ElementsAre(1));
}

// Three ways to get every question: the option off, an empty text, and a text of blanks and commas
// only. The pool then has the question count 5 as its size, and At maps a place to the same
// number.
TEST_F(FilterByTopicsTest, WithoutTopicsThePoolIsEveryQuestion) {
    SubjectFilesAccess bank({paths_}, {5});
    for (const TopicOptions& options :
         {TopicOptions{false, "constituci\xF3n", true, false}, TopicOptions{true, "", true, false},
          TopicOptions{true, " ,, , ", true, false}}) {
        const CandidatePool pool = FilterByTopics(bank, 0, options);
        EXPECT_TRUE(pool.everyQuestion);
        EXPECT_EQ(pool.size, 5u);
        EXPECT_EQ(pool.At(3), 3u);
    }
}

// Capacities between 60 and 200 bytes put block borders inside records, some of them inside the
// topic itself.
TEST_F(FilterByTopicsTest, SmallBlocksGiveTheSameResult) {
    // Blocks shorter than two records: questions cross block borders and must still be
    // searched whole.
    for (std::size_t capacity : {60u, 64u, 97u, 128u, 200u}) {
        // SCOPED_TRACE prints the capacity with any failure inside the loop.
        SCOPED_TRACE(capacity);
        EXPECT_THAT(Numbers(Run("constituci\xF3n", true, false, capacity)),
                    ElementsAre(0, 1, 3, 4));
        EXPECT_THAT(Numbers(Run("la constituci\xF3n", false, false, capacity)), ElementsAre(0, 3));
    }
}

// The parameter is the topic word; the four words are searched by different paths.
class TopicAcrossBlocksTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TopicAcrossBlocksTest, TopicAtTheEndOfQuestionsAcrossManyBlocks) {
    // Every third question holds the topic in its last answer, right before the key line; the
    // statement of every fifth question holds it too.
    const std::string word = GetParam();
    TempDir dir;
    std::vector<std::string> records;
    std::vector<std::uint32_t> withAnswers, statementOnly;
    // 300 records: the topic is in the statement when i % 5 == 0 and in the last answer when i % 3
    // == 0 (both, for example, at 0 and 15). The expected lists are built in ascending order
    // alongside the records.
    for (int i = 0; i < 300; ++i) {
        const bool inStatement = i % 5 == 0;
        const bool inAnswer = i % 3 == 0;
        records.push_back(Record("Pregunta " + std::to_string(i) + (inStatement ? " " + word : ""),
                                 {"a", "b", "c", inAnswer ? "la " + word : "d"}, 'a'));
        if (inStatement || inAnswer)
            withAnswers.push_back(static_cast<std::uint32_t>(i));
        if (inStatement)
            statementOnly.push_back(static_cast<std::uint32_t>(i));
    }
    const SubjectPaths paths = WriteSubject(dir, "s", records);
    SubjectFilesAccess bank({paths}, {300});
    // 64 and 100 bytes cut blocks inside records all the time; 4096 and the real capacity hold
    // many records per block.
    for (std::size_t capacity : std::vector<std::size_t>{64, 100, 4096, kTopicBlockCapacity}) {
        SCOPED_TRACE(capacity);
        EXPECT_THAT(Numbers(FilterByTopics(bank, 0, {true, word, true, false}, capacity)),
                    ElementsAreArray(withAnswers));
        EXPECT_THAT(Numbers(FilterByTopics(bank, 0, {true, word, false, false}, capacity)),
                    ElementsAreArray(statementOnly));
    }
}

// Words of frequent letters only, and words with a rare letter, are searched differently.
INSTANTIATE_TEST_SUITE_P(Words, TopicAcrossBlocksTest,
                         ::testing::Values("corona", "zumo", "ca\xF1\xF3n", "x"));

// 5000 records, of which only 10 and 4999 hold "raro": the last question of a large subject is
// scanned like the first.
TEST(FilterByTopics, SubjectLargerThanTheOldPoolTakesPartInFull) {
    TempDir dir;
    std::vector<std::string> records;
    for (int i = 0; i < 5000; ++i)
        records.push_back(
            Record(i == 4999 || i == 10 ? "tema raro" : "normal", {"a", "b", "c", "d"}, 'b'));
    SubjectFilesAccess bank({WriteSubject(dir, "s", records)}, {5000});
    EXPECT_THAT(Numbers(FilterByTopics(bank, 0, {true, "raro", false, false})),
                ElementsAre(10, 4999));
}

// Question boundaries come from the index, whatever the text holds: an answer that begins
// with "=" is an answer, and records whose lines end with LF alone keep their numbers.
struct BoundaryCase {
    // A named case for gtest, the records to write, the topic text, includeAnswers, and the
    // questions expected.
    std::string name;
    std::vector<std::string> records;
    std::string topics;
    bool includeAnswers;
    std::vector<std::uint32_t> expected;
};

// gtest calls this to print a parameter, so failures show the case name instead of the record
// bytes.
void PrintTo(const BoundaryCase& c, std::ostream* os) {
    *os << c.name;
}

// The same layout as Record but with lines ending in LF alone.
std::string LfRecord(const std::string& question, const std::vector<std::string>& answers,
                     char key) {
    std::string r = question + "\n";
    for (const std::string& a : answers)
        r += a + "\n";
    return r + "=" + key + "\n\n";
}

// Records whose answers begin with "=", so an answer line looks like a key line and only the index
// can tell them apart.
std::vector<std::string> SpreadsheetRecords() {
    return {Record("Hoja de c\xE1lculo", {"=SUMA(A1:A3)", "=PROMEDIO(A1:A3)", "c", "d"}, 'a'),
            Record("Otra", {"uno", "dos", "=MAX(B1:B2)", "cuatro"}, 'b'),
            Record("La corona", {"a", "b", "c", "d"}, 'c'),
            Record("Final", {"a", "b", "c", "la corona"}, 'd')};
}

// 50 LF-only records: 40 holds "corona" in its statement and 45 in its third answer; every key
// line is "=c".
std::vector<std::string> LfRecords() {
    std::vector<std::string> records;
    for (int i = 0; i < 50; ++i)
        records.push_back(LfRecord("Pregunta " + std::to_string(i) + (i == 40 ? " corona" : ""),
                                   {"a", "b", i == 45 ? "la corona" : "c", "d"}, 'c'));
    return records;
}

class TopicBoundaryTest : public ::testing::TestWithParam<BoundaryCase> {};

// The catalogue count equals the record count, so every record is a question.
TEST_P(TopicBoundaryTest, QuestionsAreNumberedByTheIndex) {
    const BoundaryCase& c = GetParam();
    TempDir dir;
    SubjectFilesAccess bank({WriteSubject(dir, "s", c.records)},
                            {static_cast<std::uint32_t>(c.records.size())});
    for (std::size_t capacity : std::vector<std::size_t>{64, 100, 4096, kTopicBlockCapacity}) {
        SCOPED_TRACE(capacity);
        EXPECT_THAT(
            Numbers(FilterByTopics(bank, 0, {true, c.topics, c.includeAnswers, false}, capacity)),
            ElementsAreArray(c.expected));
    }
}

// "=b" occurs only in record 1's key line; the answers that begin with "=" continue with other
// letters even after folding, so the case finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, TopicBoundaryTest,
    ::testing::Values(
        BoundaryCase{"EqualsAnswersStatementOnly", SpreadsheetRecords(), "corona", false, {2}},
        BoundaryCase{"EqualsAnswersWithAnswers", SpreadsheetRecords(), "corona", true, {2, 3}},
        // Answers that begin with "=" are searched, the key line is not.
        BoundaryCase{
            "EqualsAnswerIsSearched", SpreadsheetRecords(), "=max, promedio", true, {0, 1}},
        BoundaryCase{"KeyLineAfterEqualsAnswers", SpreadsheetRecords(), "=b", true, {}},
        BoundaryCase{"LfOnlyStatementOnly", LfRecords(), "corona", false, {40}},
        BoundaryCase{"LfOnlyWithAnswers", LfRecords(), "corona", true, {40, 45}},
        BoundaryCase{"LfOnlyKeyLineNeverSearched", LfRecords(), "=c", true, {}}),
    [](const ::testing::TestParamInfo<BoundaryCase>& info) { return info.param.name; });

// Six records written while the catalogue claims 5000: the count is bounded by the index, so the
// pool holds questions 0 to 5 only.
TEST(FilterByTopics, QuestionsBeyondTheIndexAreNeverCandidates) {
    TempDir dir;
    std::vector<std::string> records;
    for (int i = 0; i < 6; ++i)
        records.push_back(Record("tema " + std::to_string(i), {"a", "b", "c", "d"}, 'a'));
    // The catalogue names 5000 questions; the index holds 6.
    SubjectFilesAccess bank({WriteSubject(dir, "s", records)}, {5000});
    EXPECT_EQ(bank.QuestionCount(0), 6u);
    EXPECT_THAT(Numbers(FilterByTopics(bank, 0, {true, "tema", false, false})),
                ElementsAre(0, 1, 2, 3, 4, 5));
}

// ---------------------------------------------------------------------------------------------
// DrawQuestions

std::vector<std::int32_t> Questions(const TestPlan& plan, int from, int to) {
    // The question numbers of drawn slots from .. to-1, in drawing order.
    std::vector<std::int32_t> q;
    for (int i = from; i < to; ++i)
        q.push_back(plan.drawn[static_cast<std::size_t>(i)].questionNumber);
    return q;
}

// A pool of 4 and 6 draws: the first four draws form a whole cycle and give each question once;
// draws 4 and 5 open the next cycle, in which a question cannot come twice.
TEST(DrawQuestions, MoreQuestionsThanTheSubjectHoldsComeInCycles) {
    FakeBank bank({4});
    CandidatePool pool;
    pool.size = 4;
    const DrawSource source{0, &pool, 6};
    // Each of the 25 seeds must give the cycle property, not just one lucky run.
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        Mt19937Random random(seed);
        TestPlan plan;
        DrawQuestions({&source, 1}, false, bank, random, plan);
        ASSERT_EQ(plan.length, 6);
        const auto firstFour = Questions(plan, 0, 4);
        EXPECT_EQ(std::set<std::int32_t>(firstFour.begin(), firstFour.end()),
                  (std::set<std::int32_t>{0, 1, 2, 3}));
        EXPECT_NE(plan.drawn[4].questionNumber, plan.drawn[5].questionNumber);
    }
    EXPECT_EQ(bank.lookups, 0); // flags are not consulted without the option
}

// Eight of ten questions are flagged, so with noRepeat only 8 and 9 can be taken; with seed 7 no
// question reaches the clearing limit of flagged draws, so nothing is cleared.
TEST(DrawQuestions, FlaggedQuestionsAreAvoided) {
    FakeBank bank({10});
    for (std::uint32_t q = 0; q < 8; ++q)
        bank.Flag(0, q);
    CandidatePool pool;
    pool.size = 10;
    const DrawSource source{0, &pool, 2};
    Mt19937Random random(7);
    TestPlan plan;
    DrawQuestions({&source, 1}, true, bank, random, plan);
    ASSERT_EQ(plan.length, 2);
    const auto drawn = Questions(plan, 0, 2);
    EXPECT_EQ(std::set<std::int32_t>(drawn.begin(), drawn.end()), (std::set<std::int32_t>{8, 9}));
    EXPECT_TRUE(bank.clearCalls.empty());
}

// Every question of subject 1 is flagged and its pool has 10 entries, so the limit is 3 x 10 = 30
// flagged draws; the 31st triggers the clear, after which no draw is rejected by a flag.
TEST(DrawQuestions, The31stFlaggedDrawClearsTheSubject) {
    // Subject 0 takes no part in the draw; its flag shows that clearing one subject leaves the
    // others alone.
    FakeBank bank({5, 10});
    for (std::uint32_t q = 0; q < 10; ++q)
        bank.Flag(1, q);
    bank.Flag(0, 2);
    CandidatePool pool;
    pool.size = 10;
    const DrawSource source{1, &pool, 10};
    Mt19937Random random(3);
    TestPlan plan;
    DrawQuestions({&source, 1}, true, bank, random, plan);
    ASSERT_EQ(bank.clearCalls.size(), 1u);
    EXPECT_EQ(bank.clearCalls[0], std::make_pair(1, 31)); // after 30 flagged draws, not before
    EXPECT_EQ(bank.flaggedLookups, 31);                   // no rejection by flag afterwards
    ASSERT_EQ(plan.length, 10);
    const auto drawn = Questions(plan, 0, 10);
    EXPECT_EQ(std::set<std::int32_t>(drawn.begin(), drawn.end()).size(), 10u);
    EXPECT_TRUE(bank.Flagged(0, 2)); // another subject keeps its flags
}

// All three questions flagged and the clear cannot write: the draw must still fill its three
// slots, and only one clear is attempted.
TEST(DrawQuestions, FlagsThatCannotBeClearedDoNotHangTheDraw) {
    FakeBank bank({3});
    for (std::uint32_t q = 0; q < 3; ++q)
        bank.Flag(0, q);
    bank.stuckFlags = true;
    CandidatePool pool;
    pool.size = 3;
    const DrawSource source{0, &pool, 3};
    Mt19937Random random(11);
    TestPlan plan;
    DrawQuestions({&source, 1}, true, bank, random, plan);
    EXPECT_EQ(plan.length, 3);
    EXPECT_EQ(bank.clearCalls.size(), 1u);
}

// Three sources in order: an empty pool asked for 2, a pool of every question of subject 1 asked
// for 2, and a list pool of subject 2 asked for 3.
TEST(DrawQuestions, SourcesFillSlotsInOrderAndEmptyPoolsGiveNothing) {
    FakeBank bank({0, 3, 9});
    CandidatePool empty, three, filtered;
    three.size = 3;
    filtered.everyQuestion = false;
    filtered.numbers = {2, 5, 8};
    filtered.size = 3;
    const std::vector<DrawSource> sources{{0, &empty, 2}, {1, &three, 2}, {2, &filtered, 3}};
    // Place 1 twice in a row for subject 1: the repeat inside the cycle is rejected.
    ScriptedRandom random({1, 1, 0, 2, 0, 1});
    TestPlan plan;
    DrawQuestions(sources, false, bank, random, plan);
    // Trace: the empty source takes no number; subject 1 takes place 1, rejects the second 1 as a
    // repeat in its cycle, then takes 0; subject 2 takes places 2, 0, 1, which are the numbers 8,
    // 2 and 5.
    ASSERT_EQ(plan.length, 5);
    EXPECT_EQ(plan.drawn[0].subjectNumber, 1);
    EXPECT_EQ(plan.drawn[1].subjectNumber, 1);
    EXPECT_THAT(Questions(plan, 0, 2), ElementsAre(1, 0));
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(plan.drawn[static_cast<std::size_t>(i)].subjectNumber, 2);
    EXPECT_THAT(Questions(plan, 2, 5), ElementsAre(8, 2, 5)); // pool entries, not places
}

// Places of a 6000-question pool come back unchanged as question numbers, however far past 4096.
TEST(DrawQuestions, QuestionNumbersBeyond4096AreDrawn) {
    FakeBank bank({6000});
    CandidatePool pool;
    pool.size = 6000;
    const DrawSource source{0, &pool, 2};
    ScriptedRandom random({5999, 4100});
    TestPlan plan;
    DrawQuestions({&source, 1}, false, bank, random, plan);
    EXPECT_THAT(Questions(plan, 0, 2), ElementsAre(5999, 4100));
}

// Counts the flag lookups that reach the subject files.
class CountingFilesAccess : public SubjectFilesAccess {
  public:
    using SubjectFilesAccess::SubjectFilesAccess;
    // Counts the flag lookups before passing them on, so the test can bound how many reached the
    // real files.
    bool IsAsked(int subject, std::uint32_t question) override {
        ++lookups;
        return SubjectFilesAccess::IsAsked(subject, question);
    }
    int lookups = 0;
};

// A named case: whether noRepeat is on and how many of the ten questions carry the asked flag.
struct BogusCountCase {
    std::string name;
    bool noRepeat;
    int flagged; // questions 0 .. flagged-1 of the 10 carry the asked flag
};

void PrintTo(const BogusCountCase& c, std::ostream* os) {
    *os << c.name;
}

class BogusCatalogueCountTest : public ::testing::TestWithParam<BogusCountCase> {};

// The catalogue's count of 100000 must not let the draw pick a question the index lacks; the count
// is bounded by the index's 10.
TEST_P(BogusCatalogueCountTest, DrawsOnlyQuestionsTheIndexHolds) {
    // The catalogue says 100000 questions (a damaged catalogue, an older index put back); the
    // index holds 10.
    const BogusCountCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> records;
    for (int i = 0; i < 10; ++i)
        records.push_back(Record("P" + std::to_string(i), {"a", "b", "c", "d"}, 'a'));
    const SubjectPaths paths = WriteSubject(dir, "s", records);
    // Sets the asked flag of questions 0 .. flagged-1 in the subject's files.
    for (int q = 0; q < c.flagged; ++q)
        MarkAsked(paths, static_cast<std::uint32_t>(q));
    CountingFilesAccess bank({paths}, {100000});
    TestOptions options = General({{0, 8}});
    options.noRepeat = c.noRepeat;
    // Five seeds, each a whole assembly over the same files.
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        Mt19937Random random(seed);
        TestPlan plan;
        ASSERT_TRUE(AssembleTest(options, bank, random, NoQuestionExpected(), plan).ok());
        ASSERT_EQ(plan.length, 8);
        std::set<std::int32_t> drawn;
        for (int i = 0; i < 8; ++i)
            drawn.insert(plan.drawn[static_cast<std::size_t>(i)].questionNumber);
        EXPECT_EQ(drawn.size(), 8u);
        // Every drawn number lies inside the ten questions the index holds.
        EXPECT_LT(*drawn.rbegin(), 10);
        EXPECT_GE(*drawn.begin(), 0);
        // Unflagged questions were there to take: the flagged ones are avoided.
        if (c.noRepeat && c.flagged <= 2) {
            EXPECT_GE(*drawn.begin(), c.flagged);
        }
    }
    // The lookups depend on the questions that exist, not on the catalogue's count.
    EXPECT_LT(bank.lookups, 5 * 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, BogusCatalogueCountTest,
                         ::testing::Values(BogusCountCase{"WithoutNoRepeat", false, 0},
                                           BogusCountCase{"NoRepeatNothingFlagged", true, 0},
                                           BogusCountCase{"NoRepeatTwoFlagged", true, 2},
                                           // Every question flagged: the flags are cleared and
                                           // drawing goes on among the 10 that exist.
                                           BogusCountCase{"NoRepeatAllFlagged", true, 10}),
                         [](const ::testing::TestParamInfo<BogusCountCase>& info) {
                             return info.param.name;
                         });

// Subject 0's catalogue count 1 is below its index's 2; subject 1's count 7 is above it; subject 2
// has no files; subject 3 is not in the lists at all.
TEST(SubjectFilesAccess, QuestionCountIsBoundedByTheIndex) {
    TempDir dir;
    const SubjectPaths paths = WriteSubject(
        dir, "s", {Record("P", {"a", "b", "c", "d"}, 'a'), Record("Q", {"a", "b", "c", "d"}, 'b')});
    // Subjects 0 and 1 share the same two-question files; only their catalogue counts differ.
    SubjectFilesAccess bank({paths, paths, {dir / "x.txt", dir / "x.bin", {}}}, {1, 7, 3});
    EXPECT_EQ(bank.QuestionCount(0), 1u); // the catalogue's count when lower
    EXPECT_EQ(bank.QuestionCount(1), 2u); // the index's when lower
    EXPECT_EQ(bank.QuestionCount(2), 0u); // no index
    EXPECT_EQ(bank.QuestionCount(3), 0u); // unknown subject
}

// ---------------------------------------------------------------------------------------------
// OrderQuestions

TEST(OrderQuestions, DrawingOrderOrRandomPermutation) {
    // Only length is set; OrderQuestions fills order from it.
    TestPlan plan;
    plan.length = 12;
    // In drawing order, order[i] is i up to length and the positions beyond keep -1.
    OrderQuestions(true, *std::make_unique<Mt19937Random>(1), plan);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(plan.order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(plan.order[12], -1);

    // A random order over the same plan must be a permutation of 0 .. 11 and leave every position
    // past 12 at -1.
    Mt19937Random random(5);
    OrderQuestions(false, random, plan);
    std::vector<std::int32_t> shown(plan.order.begin(), plan.order.begin() + 12);
    std::vector<std::int32_t> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_THAT(sorted, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
    EXPECT_NE(shown, sorted); // seed 5 does not give the identity
    EXPECT_TRUE(
        std::all_of(plan.order.begin() + 12, plan.order.end(), [](int v) { return v == -1; }));
}

TEST(PlanOfDrawn, GroupsByPlaceKeepingTheDrawingOrderInsideEachSubject) {
    // (place, subject number, question): subject numbers need not follow the list's places.
    const std::vector<PlacedSlot> drawn = {
        {2, {7, 1}}, {0, {3, 4}}, {2, {7, 0}}, {1, {5, 9}}, {0, {3, 2}}};
    // Reads the plan either as drawn (drawn[]) or as shown on screen (AtPosition), as (subject,
    // question) pairs.
    const auto slots = [](const TestPlan& plan, bool shown) {
        std::vector<std::pair<int, int>> out;
        for (int p = 0; p < plan.length; ++p) {
            const TestSlot& s =
                shown ? plan.AtPosition(p) : plan.drawn[static_cast<std::size_t>(p)];
            out.push_back({s.subjectNumber, s.questionNumber});
        }
        return out;
    };
    struct Case {
        bool grouping, inDrawingOrder;
        std::vector<std::pair<int, int>> drawn;
    };
    // Drawing order, as given in `drawn`, used when there is no grouping.
    const std::vector<std::pair<int, int>> asDrawn = {{7, 1}, {3, 4}, {7, 0}, {5, 9}, {3, 2}};
    // Grouped by place: place 0's questions (subject 3) first, then place 1's (subject 5), then
    // place 2's (subject 7), each subject's questions kept in drawing order.
    const std::vector<std::pair<int, int>> grouped = {{3, 4}, {3, 2}, {5, 9}, {7, 1}, {7, 0}};
    // Every combination of grouping and showing in drawing order.
    for (const Case& c : {Case{false, true, asDrawn}, Case{true, true, grouped},
                          Case{false, false, asDrawn}, Case{true, false, grouped}}) {
        SCOPED_TRACE(::testing::Message() << c.grouping << c.inDrawingOrder);
        // Seed 5 again in each case, so the random orders are repeatable.
        Mt19937Random random(5);
        const TestPlan plan = PlanOfDrawn(drawn, c.grouping, c.inDrawingOrder, random);
        ASSERT_EQ(plan.length, 5);
        EXPECT_EQ(slots(plan, false), c.drawn);
        auto shown = slots(plan, true);
        if (c.inDrawingOrder) {
            EXPECT_EQ(shown, c.drawn);
        } else {
            EXPECT_NE(shown, c.drawn); // seed 5 does not give the identity
            std::sort(shown.begin(), shown.end());
            auto sorted = c.drawn;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(shown, sorted);
        }
        // Position 5 lies past length and keeps -1.
        EXPECT_EQ(plan.order[5], -1);
    }
}

// ---------------------------------------------------------------------------------------------
// Answer orders ("Barajar respuestas")

// A plan of `n` questions of subject 0, question p at screen position p.
TestPlan PlanOfQuestions(int n) {
    // Questions 0 .. n-1 of subject 0, each shown at the position of its own number.
    TestPlan plan;
    plan.length = n;
    for (int i = 0; i < n; ++i) {
        plan.drawn[static_cast<std::size_t>(i)] = {0, i};
        plan.order[static_cast<std::size_t>(i)] = i;
    }
    return plan;
}

TEST(DrawAnswerOrders, EveryPositionGetsAnOrderOfItsOwnAnswers) {
    // Question 0: four plain answers; 1: five, the fifth pinning the order; 2: unreadable;
    // 3: six lines (a damaged record), of which five are shown.
    const std::map<int, std::vector<std::string>> bank = {
        {0, {"Madrid", "Sevilla", "Bilbao", "Vigo"}},
        {1, {"uno", "dos", "tres", "cuatro", "Todas las anteriores son correctas"}},
        {3, {"p", "q", "r", "s", "t", "u"}},
    };
    TestPlan plan = PlanOfQuestions(4);
    // Screen position 0 shows drawn slot 3 and position 3 slot 0: the orders follow the screen.
    std::swap(plan.order[0], plan.order[3]);
    std::vector<int> asked;
    std::mt19937_64 rng(11);
    // The reader records each question it is asked for and gives nullopt for question 2, which the
    // map lacks.
    DrawAnswerOrders(
        plan,
        [&](const TestSlot& slot) -> std::optional<std::vector<std::string>> {
            asked.push_back(slot.questionNumber);
            const auto it = bank.find(slot.questionNumber);
            if (it == bank.end())
                return std::nullopt;
            return it->second;
        },
        rng);
    // Questions are read in screen order: positions 0 to 3 show questions 3, 1, 2 and 0.
    EXPECT_THAT(asked, ElementsAre(3, 1, 2, 0));
    ASSERT_EQ(plan.answerOrders.size(), 4u);
    // Position 0 shows question 3, whose six lines give an order of five, the number shown.
    EXPECT_EQ(plan.answerOrders[0].shown.size(), 5u); // the sixth line is never shown
    EXPECT_FALSE(plan.answerOrders[0].IsIdentity());  // seed 11
    // Position 1 shows question 1, whose fifth answer refers to the others, so its order stays as
    // it is.
    EXPECT_THAT(plan.answerOrders[1].shown, ElementsAre(0, 1, 2, 3, 4));
    // Position 2 shows the unreadable question 2: no order at all.
    EXPECT_TRUE(plan.answerOrders[2].shown.empty());
    EXPECT_EQ(plan.answerOrders[3].shown.size(), 4u);
    EXPECT_FALSE(plan.answerOrders[3].IsIdentity());
    // Every order drawn is a permutation of 0 .. size-1: no answer lost or repeated.
    for (const AnswerOrder& order : plan.answerOrders) {
        std::vector<int> sorted = order.shown;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, AnswerOrder::Identity(static_cast<int>(sorted.size())).shown);
    }
}

// A named case: the order kept for position 0, the answer count when shown, and the order
// expected.
struct AnswersAtCase {
    const char* name;
    std::vector<int> drawn; // the order kept for position 0
    int count;              // the answers the question has when shown
    std::vector<int> expected;
};

TEST(TestPlan, AnswersAtGivesTheDrawnOrderOnlyWhenItFitsTheQuestion) {
    // A drawn order is kept only when it is a permutation of exactly `count` answers: {2, 2, 3, 1}
    // repeats an answer, {5, 0, 3, 1} names an answer past the fourth, and an order of four does
    // not fit five answers or the reverse; a count of 0 gives the empty order.
    const AnswersAtCase cases[] = {
        {"drawn order", {2, 0, 3, 1}, 4, {2, 0, 3, 1}},
        {"no order drawn", {}, 4, {0, 1, 2, 3}},
        {"question now has five answers", {2, 0, 3, 1}, 5, {0, 1, 2, 3, 4}},
        {"question now has four answers", {4, 0, 3, 1, 2}, 4, {0, 1, 2, 3}},
        {"not an order of these answers", {2, 2, 3, 1}, 4, {0, 1, 2, 3}},
        {"answer past the question", {5, 0, 3, 1}, 4, {0, 1, 2, 3}},
        {"unreadable question", {2, 0, 3, 1}, 0, {}},
    };
    for (const AnswersAtCase& c : cases) {
        TestPlan plan = PlanOfQuestions(2);
        // Position 1 has an empty order, which means the answers' own order.
        plan.answerOrders = {AnswerOrder{c.drawn}, AnswerOrder{}};
        EXPECT_EQ(plan.AnswersAt(0, c.count).shown, c.expected) << c.name;
        EXPECT_TRUE(plan.AnswersAt(1, 4).IsIdentity()) << c.name;
        // Position 5 lies past answerOrders, so the answers keep their own order there too.
        EXPECT_TRUE(plan.AnswersAt(5, 4).IsIdentity()) << c.name; // past the orders
    }
}

TEST(TestPlan, ANewOrderOfTheQuestionsDropsTheAnswerOrders) {
    TestPlan plan = PlanOfQuestions(3);
    // Every question has four plain answers, so all three positions get an order.
    std::mt19937_64 rng(2);
    DrawAnswerOrders(
        plan,
        [](const TestSlot&) {
            return std::vector<std::string>{"a", "b", "c", "d"};
        },
        rng);
    ASSERT_EQ(plan.answerOrders.size(), 3u);
    Mt19937Random random(1);
    OrderQuestions(false, random, plan);
    EXPECT_TRUE(plan.answerOrders.empty());
    // Nor does a later assembly into the same plan inherit them.
    DrawAnswerOrders(
        plan,
        [](const TestSlot&) {
            return std::vector<std::string>{"a", "b", "c", "d"};
        },
        rng);
    FakeBank bank({10});
    // Reuses the random source and the plan; a row of 3 from a bank of 10 questions.
    ASSERT_TRUE(AssembleTest(General({{0, 3}}), bank, random, NoQuestionExpected(), plan).ok());
    EXPECT_TRUE(plan.answerOrders.empty());
}

// ---------------------------------------------------------------------------------------------
// AssembleTest

std::map<int, int> PerSubject(const TestPlan& plan) {
    // The number of slots per subject number over the plan's length, in drawing order.
    std::map<int, int> m;
    for (int i = 0; i < plan.length; ++i)
        ++m[plan.drawn[static_cast<std::size_t>(i)].subjectNumber];
    return m;
}

// Rows 10, 5, 5 forced to 14 give 7, 4, 3 (the first counts case); grouping then lists subject 3's
// seven, subject 0's four and subject 2's three in the rows' order.
TEST(AssembleTest, GroupedGeneralTestListsSubjectsInExamOrder) {
    FakeBank bank({50, 50, 50, 50});
    TestOptions options;
    options.rows = {{3, 10}, {0, 5}, {2, 5}};
    options.forceNumber = true;
    options.numPreguntas = "14";
    options.grouping = true;
    Mt19937Random random(9);
    TestPlan plan;
    const AssemblyResult result = AssembleTest(options, bank, random, NoQuestionExpected(), plan);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.totalQuestions, 14);
    ASSERT_EQ(plan.length, 14);
    for (int i = 0; i < 14; ++i) {
        // A grouped general test is shown in drawing order, so order[i] is i.
        EXPECT_EQ(plan.order[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(plan.AtPosition(i).subjectNumber, i < 7 ? 3 : i < 11 ? 0 : 2);
    }
}

// Not forced, so the rows' own counts 6 and 4 are drawn; without grouping the screen order is
// random.
TEST(AssembleTest, UngroupedGeneralTestShufflesTheSameQuestions) {
    FakeBank bank({50, 50});
    TestOptions options;
    options.rows = {{0, 6}, {1, 4}};
    Mt19937Random random(4);
    TestPlan plan;
    ASSERT_TRUE(AssembleTest(options, bank, random, NoQuestionExpected(), plan).ok());
    EXPECT_EQ(PerSubject(plan), (std::map<int, int>{{0, 6}, {1, 4}}));
    std::vector<std::int32_t> order(plan.order.begin(), plan.order.begin() + 10);
    std::vector<std::int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_THAT(sorted, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    // Seed 4 does not give the identity, so the order really was shuffled.
    EXPECT_NE(order, sorted);
}

struct RefusalCase {
    // A named case: the options, and the status, message kind and message expected.
    std::string name;
    TestOptions options;
    AssemblyStatus status;
    AssemblyMessageKind kind;
    std::string message;
};

class AssemblyRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(AssemblyRefusalTest, RefusesAndKeepsThePlan) {
    const RefusalCase& c = GetParam();
    // Subject 0 holds no question; subjects 1 and 2 hold 30 each.
    FakeBank bank({0, 30, 30});
    Mt19937Random random(1);
    TestPlan plan;
    // The plan already holds one slot; a refused assembly must leave it as it was.
    plan.length = 1;
    plan.drawn[0] = {2, 17};
    plan.order[0] = 0;
    const AssemblyResult result = AssembleTest(c.options, bank, random, NoQuestionExpected(), plan);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(plan.length, 1);
    EXPECT_EQ(plan.drawn[0].questionNumber, 17);
}

// The cases: counts adding up to 0 and a forced 0; 150 + 51 = 201 rows and a forced 201, both
// above 200; an empty NumPreguntas, which is an error rather than a warning; only the empty
// subject; a specific test with no subject (-1); and a specific test on the empty subject.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssemblyRefusalTest,
    ::testing::Values(
        RefusalCase{"CountsAddUpToZero", General({{1, 0}, {2, 0}}), AssemblyStatus::NothingSelected,
                    AssemblyMessageKind::Warning,
                    "\nNo has seleccionado preguntas de ninguna materia..."},
        RefusalCase{"ForcedToZero", General({{1, 5}}, true, "0"), AssemblyStatus::NothingSelected,
                    AssemblyMessageKind::Warning,
                    "\nNo has seleccionado preguntas de ninguna materia..."},
        RefusalCase{"RowsAbove200", General({{1, 150}, {2, 51}}), AssemblyStatus::TooManyQuestions,
                    AssemblyMessageKind::Warning,
                    "\nUn test no puede tener más de 200 preguntas..."},
        RefusalCase{"ForcedAbove200", General({{1, 5}}, true, "201"),
                    AssemblyStatus::TooManyQuestions, AssemblyMessageKind::Warning,
                    "\nUn test no puede tener más de 200 preguntas..."},
        RefusalCase{"ForcedNotANumber", General({{1, 5}}, true, ""), AssemblyStatus::NotANumber,
                    AssemblyMessageKind::Error,
                    "\n\"\" no es un número válido de preguntas. Escribe un número entero."},
        RefusalCase{"OnlyEmptySubjects", General({{0, 4}}), AssemblyStatus::EmptySubjects,
                    AssemblyMessageKind::Warning,
                    "\nLas materias elegidas no tienen ninguna pregunta..."},
        RefusalCase{"SpecificWithoutSubject",
                    [] {
                        TestOptions o;
                        o.specific = true;
                        return o;
                    }(),
                    AssemblyStatus::NoSubjectChosen, AssemblyMessageKind::Warning,
                    "\nElige en la lista de materias disponibles la materia del test..."},
        RefusalCase{"SpecificOnEmptySubject",
                    [] {
                        TestOptions o;
                        o.specific = true;
                        o.specificSubject = 0;
                        return o;
                    }(),
                    AssemblyStatus::NoMatchingQuestion, AssemblyMessageKind::Error,
                    "\nNo se ha encontrado ninguna pregunta que cumpla los requisitos..."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Forced 7 over rows 0 and 3: the ratio 7/3 as a float is slightly below 7/3, so the shares are 0
// and 6, and the balancing gives the missing question to the first row, the empty subject, which
// has nothing to give; the test holds 6.
TEST(AssembleTest, ForcedTotalPassesOverAnEmptySubject) {
    FakeBank bank({0, 30});
    Mt19937Random random(2);
    TestPlan plan;
    const AssemblyResult result = AssembleTest(General({{0, 0}, {1, 3}}, true, "7"), bank, random,
                                               NoQuestionExpected(), plan);
    ASSERT_TRUE(result.ok());
    // The balancing gives the empty subject 1 of the 7; it has nothing to give.
    EXPECT_EQ(result.totalQuestions, 6);
    EXPECT_EQ(PerSubject(plan), (std::map<int, int>{{1, 6}}));
}

// A general test with no rows is refused at StartTest; one row is enough, and a specific test
// passes without rows.
TEST(AssembleTest, StartTestNeedsASubjectInTheExam) {
    const AssemblyResult result = CheckStartTest(General({}));
    EXPECT_EQ(result.status, AssemblyStatus::NoSubjectInExam);
    EXPECT_EQ(result.kind, AssemblyMessageKind::Warning);
    EXPECT_EQ(result.message, "\nNo has seleccionado ninguna materia...");
    EXPECT_TRUE(CheckStartTest(General({{0, 1}})).ok());
    TestOptions specific;
    specific.specific = true;
    EXPECT_TRUE(CheckStartTest(specific).ok());
}

class SpecificTest : public ::testing::Test {
  protected:
    // Subject 0 has no files and a count of 0; subject 1 has ten records, of which 0 .. 6 hold
    // "corona" in their statement.
    void SetUp() override {
        std::vector<std::string> records;
        for (int i = 0; i < 10; ++i)
            records.push_back(
                Record(i < 7 ? "El rey y la corona" : "Otra cosa", {"a", "b", "c", "d"}, 'a'));
        bank_ = std::make_unique<SubjectFilesAccess>(
            std::vector<SubjectPaths>{{}, WriteSubject(dir_, "s", records)},
            std::vector<std::uint32_t>{0, 10});
        options_.specific = true;
        options_.specificSubject = 1;
        options_.numPreguntas = "20";
        // Topics on with "Corona", statement only, without matchCase, so the folded topic matches
        // the seven lower-case statements.
        options_.topics = {true, "Corona", false, false};
    }
    TempDir dir_;
    std::unique_ptr<SubjectFilesAccess> bank_;
    TestOptions options_;
};

// Twenty are requested but only 7 match, so the question is asked once; Yes makes a test of those
// 7.
TEST_F(SpecificTest, FewerCandidatesAskedAndYesTakesThem) {
    std::vector<std::pair<std::string, int>> asked;
    Mt19937Random random(6);
    TestPlan plan;
    const AssemblyResult result = AssembleTest(
        options_, *bank_, random,
        [&](const std::string& text, int n) {
            asked.emplace_back(text, n);
            return true;
        },
        plan);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "\nSólo hay 7 preguntas que cumplan los requisitos\n¿Deseas hacer el "
                              "test de estas 7 preguntas?");
    EXPECT_EQ(asked[0].second, 7);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(plan.length, 7);
    std::set<std::int32_t> drawn;
    for (int i = 0; i < 7; ++i) {
        // A specific test is shown in drawing order.
        EXPECT_EQ(plan.order[static_cast<std::size_t>(i)], i); // drawing order
        EXPECT_EQ(plan.drawn[static_cast<std::size_t>(i)].subjectNumber, 1);
        drawn.insert(plan.drawn[static_cast<std::size_t>(i)].questionNumber);
    }
    // Exactly the seven matching questions, none of 7 .. 9.
    EXPECT_EQ(drawn, (std::set<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

// Answering No ends in Declined, with no message and an untouched plan.
TEST_F(SpecificTest, NoToTheQuestionAssemblesNothing) {
    Mt19937Random random(6);
    TestPlan plan;
    const AssemblyResult result = AssembleTest(
        options_, *bank_, random, [](const std::string&, int) { return false; }, plan);
    EXPECT_EQ(result.status, AssemblyStatus::Declined);
    EXPECT_EQ(result.kind, AssemblyMessageKind::None);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(plan.length, 0);
}

// Five requested and seven matching: no question is asked, and every draw comes from questions 0
// .. 6.
TEST_F(SpecificTest, EnoughCandidatesAsksNothing) {
    options_.numPreguntas = "5";
    Mt19937Random random(6);
    TestPlan plan;
    const AssemblyResult result =
        AssembleTest(options_, *bank_, random, NoQuestionExpected(), plan);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(plan.length, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_LT(plan.drawn[static_cast<std::size_t>(i)].questionNumber, 7);
}

// A topic found nowhere is an error, not a question.
TEST_F(SpecificTest, NoMatchIsAnError) {
    options_.topics.text = "inexistente";
    Mt19937Random random(6);
    TestPlan plan;
    const AssemblyResult result =
        AssembleTest(options_, *bank_, random, NoQuestionExpected(), plan);
    EXPECT_EQ(result.status, AssemblyStatus::NoMatchingQuestion);
    EXPECT_EQ(result.kind, AssemblyMessageKind::Error);
}

// The 200 limit applies to what the test would hold, counted after the candidates: a subject
// of 300 questions of which `matching` hold the topic.
struct LimitCase {
    // A named case: the matching questions, the text of NumPreguntas, the status, the N asked (0
    // for none) and the resulting length.
    std::string name;
    int matching;
    std::string requested;
    AssemblyStatus status;
    int asked;  // the N of "Sólo hay N preguntas...", 0 when nothing is asked
    int length; // questions of the test when it is assembled
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class SpecificLimitTest : public ::testing::TestWithParam<LimitCase> {};

// The test would hold the smaller of the requested and the matching counts; only that number is
// compared with 200.
TEST_P(SpecificLimitTest, RefusesOnlyATestAbove200) {
    const LimitCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> records;
    for (int i = 0; i < 300; ++i)
        records.push_back(
            Record(i < c.matching ? "La corona" : "Otra cosa", {"a", "b", "c", "d"}, 'a'));
    SubjectFilesAccess bank({WriteSubject(dir, "s", records)}, {300});
    TestOptions options;
    options.specific = true;
    options.specificSubject = 0;
    options.numPreguntas = c.requested;
    options.topics = {true, "corona", false, false};
    std::vector<int> asked;
    Mt19937Random random(3);
    TestPlan plan;
    const AssemblyResult result = AssembleTest(
        options, bank, random,
        [&](const std::string& text, int n) {
            // The text passed to the callback is always FewerCandidatesQuestion of the N passed
            // with it.
            EXPECT_EQ(text, FewerCandidatesQuestion(n));
            asked.push_back(n);
            return true;
        },
        plan);
    EXPECT_EQ(result.status, c.status);
    // Either exactly one question with the expected N, or none.
    EXPECT_EQ(asked, c.asked ? std::vector<int>{c.asked} : std::vector<int>{});
    EXPECT_EQ(plan.length, c.length);
    // Refusals carry their fixed message; Ok and Declined carry none.
    switch (c.status) {
    case AssemblyStatus::TooManyQuestions:
        EXPECT_EQ(result.message, "\nUn test no puede tener más de 200 preguntas...");
        break;
    case AssemblyStatus::NoMatchingQuestion:
        EXPECT_EQ(result.message,
                  "\nNo se ha encontrado ninguna pregunta que cumpla los requisitos...");
        break;
    default:
        EXPECT_TRUE(result.message.empty());
    }
}

// Traced: 150 matching of 999 requested makes 150 and asks once; 300 matching of 200 requested
// makes exactly 200 with no question; 220 of 250 would make 220 and is refused before anything is
// asked.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecificLimitTest,
    ::testing::Values(
        LimitCase{"SevenOf250", 7, "250", AssemblyStatus::Ok, 7, 7},
        LimitCase{"NoneOf250", 0, "250", AssemblyStatus::NoMatchingQuestion, 0, 0},
        LimitCase{"OneFiftyOf999", 150, "999", AssemblyStatus::Ok, 150, 150},
        LimitCase{"ExactlyTheLimit", 300, "200", AssemblyStatus::Ok, 0, 200},
        // Above the limit either way: refused before anything is asked.
        LimitCase{"TwoTwentyOf250", 220, "250", AssemblyStatus::TooManyQuestions, 0, 0},
        LimitCase{"ThreeHundredOf250", 300, "250", AssemblyStatus::TooManyQuestions, 0, 0}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// Forced 300 over rows 5 and 5 gives 150 each, but the empty subject gives nothing, so the test
// holds 150, below the limit, and is accepted.
TEST(AssembleTest, ForcedAbove200CountsOnlyWhatTheSubjectsCanGive) {
    // 300 forced over an empty subject and one of 30: the empty one gives none of its 150.
    FakeBank bank({0, 30});
    Mt19937Random random(2);
    TestPlan plan;
    const AssemblyResult result = AssembleTest(General({{0, 5}, {1, 5}}, true, "300"), bank, random,
                                               NoQuestionExpected(), plan);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.totalQuestions, 150);
    EXPECT_EQ(PerSubject(plan), (std::map<int, int>{{1, 150}}));
}

// Subjects whose files are missing: 0 "Constitución" has lost its index, 1 "Historia" is whole,
// 2 "Vacía" is new and empty (index of count 0, no question file), 3 "Geografía" has lost its
// question file while its index lists 5 questions.
class DamagedSubjectTest : public ::testing::Test {
  protected:
    // The four subjects of the fixture's comment, each first written whole from ten records, then
    // damaged as described.
    void SetUp() override {
        std::vector<std::string> records;
        for (int i = 0; i < 10; ++i)
            records.push_back(Record("P" + std::to_string(i), {"a", "b", "c", "d"}, 'a'));
        paths_ = {WriteSubject(dir_, "constitucion", records),
                  WriteSubject(dir_, "historia", records),
                  {dir_ / "vacia.txt", dir_ / "vacia.bin", {}},
                  WriteSubject(dir_, "geografia", records)};
        // Subject 0 loses its index.
        std::filesystem::remove(paths_[0].indexFile);
        // Subject 2 gets an index with a count of 0 and never a question file.
        WriteBytes(paths_[2].indexFile, std::string(4, '\0'));
        // Subject 3 loses its question file while its index still lists questions.
        std::filesystem::remove(paths_[3].questionFile);
        // Catalogue counts 10, 10, 0, 5 and the names the messages quote, in Windows-1252.
        bank_ = std::make_unique<SubjectFilesAccess>(
            paths_, std::vector<std::uint32_t>{10, 10, 0, 5},
            std::vector<std::string>{"Constituci\xF3n", "Historia",
                                     "Vac\xED"
                                     "a",
                                     "Geograf\xED"
                                     "a"});
    }
    // Always seed 8 and always into plan_, so a refusal can be checked against the plan it leaves.
    AssemblyResult Assemble(const TestOptions& options) {
        Mt19937Random random(8);
        return AssembleTest(options, *bank_, random, NoQuestionExpected(), plan_);
    }
    // A specific test of five questions on `subject`, without topics.
    TestOptions Specific(int subject) {
        TestOptions o;
        o.specific = true;
        o.specificSubject = subject;
        o.numPreguntas = "5";
        return o;
    }
    TempDir dir_;
    std::vector<SubjectPaths> paths_;
    std::unique_ptr<SubjectFilesAccess> bank_;
    TestPlan plan_;
};

// The message for a single damaged subject, singular throughout.
const char kConstitucionDamaged[] =
    "\nLa materia \"Constitución\" está dañada: falta su archivo de preguntas o su índice."
    "\nUsa \"Detectar y reparar errores\" para repararla.";
// The message for two damaged subjects, with the names joined by "y" and the verbs in the plural.
const char kBothDamaged[] =
    "\nLas materias \"Constitución\" y \"Geografía\" están dañadas: les falta su archivo de "
    "preguntas o su índice.\nUsa \"Detectar y reparar errores\" para repararlas.";

// Subject 0 is left out with a notice; the forced total of 10 is then shared among the subjects
// left, so all ten come from subject 1.
TEST_F(DamagedSubjectTest, GeneralTestLeavesADamagedSubjectOutAndSaysSo) {
    const AssemblyResult result = Assemble(General({{0, 5}, {1, 3}}, true, "10"));
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.notice, std::string(kConstitucionDamaged) + "\nEl test se hará sin ella.");
    // The forced total is shared among the subjects that are left.
    EXPECT_EQ(result.totalQuestions, 10);
    EXPECT_EQ(PerSubject(plan_), (std::map<int, int>{{1, 10}}));
}

// Subject 0 appears in two rows but is named once, before subject 3, in row order; not forced, so
// subject 1 gives its own 4.
TEST_F(DamagedSubjectTest, EverySubjectDamagedIsNamedOnce) {
    const AssemblyResult result = Assemble(General({{0, 5}, {3, 2}, {1, 4}, {0, 1}}));
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.notice, std::string(kBothDamaged) + "\nEl test se hará sin ellas.");
    EXPECT_EQ(PerSubject(plan_), (std::map<int, int>{{1, 4}}));
}

// A general test with only damaged subjects is an error carrying the message itself and no notice;
// a specific test on a damaged subject is refused the same way, and the plan keeps its slot.
TEST_F(DamagedSubjectTest, NothingLeftIsAnErrorAndKeepsThePlan) {
    plan_.length = 1;
    plan_.drawn[0] = {1, 7};
    AssemblyResult result = Assemble(General({{0, 5}, {3, 2}}));
    EXPECT_EQ(result.status, AssemblyStatus::SubjectDamaged);
    EXPECT_EQ(result.kind, AssemblyMessageKind::Error);
    EXPECT_EQ(result.message, kBothDamaged);
    EXPECT_TRUE(result.notice.empty());

    result = Assemble(Specific(0));
    EXPECT_EQ(result.status, AssemblyStatus::SubjectDamaged);
    EXPECT_EQ(result.kind, AssemblyMessageKind::Error);
    EXPECT_EQ(result.message, kConstitucionDamaged);
    EXPECT_EQ(plan_.length, 1);
    EXPECT_EQ(plan_.drawn[0].questionNumber, 7);
}

// An index of count 0 without a question file is an empty subject, not a damaged one, so it finds
// no question instead.
TEST_F(DamagedSubjectTest, AnEmptySubjectIsNotDamaged) {
    const AssemblyResult result = Assemble(Specific(2));
    EXPECT_EQ(result.status, AssemblyStatus::NoMatchingQuestion);
    EXPECT_TRUE(result.notice.empty());
}

// Rebuilding reads 10 questions back into subject 0's index and gives subject 3 an index of 0;
// subject 0 then takes part again and subject 3 is just empty.
TEST_F(DamagedSubjectTest, TheRepairMendsTheSubject) {
    // The lost index is rebuilt; the subject whose question file is lost becomes empty.
    ASSERT_EQ(RebuildIndexFile(paths_[0]), 10u);
    ASSERT_EQ(RebuildIndexFile(paths_[3]), 0u);
    const AssemblyResult result = Assemble(General({{0, 2}, {3, 2}, {1, 3}}));
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_TRUE(result.notice.empty());
    EXPECT_EQ(PerSubject(plan_), (std::map<int, int>{{0, 2}, {1, 3}}));
}

// Surrounding blanks and leading zeros are accepted; signs, letters, decimals and a tenth digit
// are not.
TEST(ParseWholeNumber, DigitsOnly) {
    EXPECT_EQ(ParseWholeNumber("20"), 20);
    EXPECT_EQ(ParseWholeNumber(" 05 "), 5);
    EXPECT_EQ(ParseWholeNumber("0"), 0);
    for (const char* bad : {"", " ", "-5", "1a", "2.5", "1234567890"})
        EXPECT_EQ(ParseWholeNumber(bad), std::nullopt) << bad;
}

} // namespace
} // namespace vexamo

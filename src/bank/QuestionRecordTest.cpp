/*
 * Tests, run with GoogleTest, that pin the stored-record rules to concrete bytes. Table cases are
 * fed to the strict reader, which must name the rule broken and its line, and to the tolerant
 * reader, which must still recover the statement, answers and key from damaged bytes. Records
 * built by BuildQuestionRecord and passed by CheckRecordToWrite are read back by the strict
 * reader. The remaining tests cover the key scanner, the search ends, key letters, subject paths
 * and the question key. Each table loop wraps its case in SCOPED_TRACE, so a failure reports the
 * case's name or bytes.
 */
#include "bank/QuestionRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexamo {
namespace {

// A well-formed record of four answers, key "b" and the closing empty line, reused as the good
// case by several tests.
const std::string kFour = "P\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=b\r\n\r\n";

struct StrictCase {
    const char* what;
    std::string bytes;
    RecordRule rule;
    int line;
};

TEST(QuestionRecord, StrictNamesTheRuleBrokenAndItsLine) {
    // One byte over kMaxLineLength (1024 bytes), the first length the readers cannot read back.
    const std::string longLine(kMaxLineLength + 1, 'x');
    const std::vector<StrictCase> cases = {
        {"four answers", kFour, RecordRule::None, 0},
        {"five answers, capital key", "P\r\na\r\nb\r\nc\r\nd\r\ne\r\n=E\r\n", RecordRule::None, 0},
        {"LF only", "P\na\nb\nc\nd\n=a\n\n", RecordRule::LineEnd, 1},
        {"CR without LF", "P\r\na\rb\r\nc\r\nd\r\ne\r\n=a\r\n", RecordRule::LineEnd, 2},
        {"last line without its end", "P\r\na\r\nb\r\nc\r\nd\r\n=a", RecordRule::LineEnd, 6},
        {"stray LF", "P\r\na\nb\r\nb\r\nc\r\nd\r\n=a\r\n", RecordRule::StrayLineFeed, 2},
        {"line too long", "P\r\n" + longLine + "\r\nb\r\nc\r\nd\r\n=a\r\n", RecordRule::LineTooLong,
         2},
        {"text after the key", "P\r\na\r\nb\r\nc\r\nd\r\n=a\r\n\r\nmás\r\n",
         RecordRule::TextAfterKey, 8},
        {"empty statement", "\r\na\r\nb\r\nc\r\nd\r\n=a\r\n", RecordRule::EmptyStatement, 1},
        {"key F", "P\r\na\r\nb\r\nc\r\nd\r\n=F\r\n", RecordRule::KeyNotLetter, 6},
        {"key of two letters", "P\r\na\r\nb\r\nc\r\nd\r\n=ab\r\n", RecordRule::KeyNotLetter, 6},
        {"answer that begins with =", "P\r\n=SUMA(A1)\r\nb\r\nc\r\nd\r\n=a\r\n",
         RecordRule::KeyNotLetter, 2},
        {"three answers", "P\r\na\r\nb\r\nc\r\n=a\r\n", RecordRule::TooFewAnswers, 5},
        {"key e with four answers", "P\r\na\r\nb\r\nc\r\nd\r\n=e\r\n", RecordRule::KeyNotAnAnswer,
         6},
        {"six answers", "P\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n=a\r\n", RecordRule::TooManyAnswers, 7},
        {"no key line", "P\r\na\r\nb\r\nc\r\nd\r\n\r\n", RecordRule::NoKeyLine, 7},
        {"empty record", "", RecordRule::NoKeyLine, 1},
    };
    for (const StrictCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordParse parse = ParseQuestionRecord(c.bytes, RecordMode::Strict);
        EXPECT_EQ(parse.broken, c.rule);
        EXPECT_EQ(parse.line, c.line);
    }
}

// On a good record both modes agree on every field and neither reports a broken rule.
TEST(QuestionRecord, StrictAndTolerantReadTheSameFieldsFromAGoodRecord) {
    for (RecordMode mode : {RecordMode::Strict, RecordMode::Tolerant}) {
        const RecordParse parse = ParseQuestionRecord(kFour, mode);
        ASSERT_TRUE(parse.ok());
        EXPECT_EQ(parse.record.text, "P");
        EXPECT_EQ(parse.record.answers, (std::vector<std::string>{"uno", "dos", "tres", "cuatro"}));
        EXPECT_EQ(parse.record.key, "b");
    }
}

struct TolerantCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> answers;
    std::string key;
    int keyLine;
};

TEST(QuestionRecord, TolerantReadsWhatATestShows) {
    const std::string longLine(kMaxLineLength + 5, 'y');
    const std::vector<TolerantCase> cases = {
        {"LF only", "P\na\nb\nc\nd\n=c\n\n", {"a", "b", "c", "d"}, "c", 6},
        {"a formula answer before the key",
         "P\r\n=SUMA(A1)\r\nb\r\nc\r\nd\r\n=a\r\n",
         {"=SUMA(A1)", "b", "c", "d"},
         "a",
         6},
        {"without a strict key, the first line with =",
         "P\r\na\r\nb\r\nc\r\nd\r\n=f\r\n",
         {"a", "b", "c", "d"},
         "f",
         6},
        {"an empty line ends the strict search", "P\r\na\r\n=x\r\n\r\n=b\r\n", {"a"}, "x", 3},
        {"no key line: five answers at most",
         "P\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n",
         {"a", "b", "c", "d", "e"},
         "",
         0},
        {"a long line is cut",
         "P\r\n" + longLine + "\r\nb\r\nc\r\nd\r\n=a\r\n",
         {std::string(kMaxLineLength, 'y'), "b", "c", "d"},
         "a",
         6},
    };
    for (const TolerantCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordParse parse = ParseQuestionRecord(c.bytes, RecordMode::Tolerant);
        // The tolerant reader never breaks a rule, so every case must be ok() whatever its damage.
        EXPECT_TRUE(parse.ok());
        EXPECT_EQ(parse.record.text, "P");
        EXPECT_EQ(parse.record.answers, c.answers);
        EXPECT_EQ(parse.record.key, c.key);
        EXPECT_EQ(parse.line, c.keyLine);
    }
}

// Here "=c" ends at byte 11 and its CR LF sits at bytes 12 and 13, so find gives 12 and keyEnd
// must be 14: the key line's own line end is included, the empty line after it is not.
TEST(QuestionRecord, TolerantKeyEndIsPastTheKeyLinesEnd) {
    const std::string bytes = "P\na\nb\nc\nd\n=c\r\n\r\nNext\r\n";
    EXPECT_EQ(ParseQuestionRecord(bytes, RecordMode::Tolerant).keyEnd, bytes.find("\r\n\r\n") + 2);
}

// The second record checks that a key of several characters is written as its first letter only
// and that the strict reader reads back a capital "E" with five answers.
TEST(QuestionRecord, TheBuiltRecordPassesTheStrictReaderWithItsFields) {
    const QuestionRecord four{"¿Qué?", {"uno", "dos", "tres", "cuatro"}, "b"};
    EXPECT_EQ(BuildQuestionRecord(four), "¿Qué?\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=b\r\n\r\n");
    const QuestionRecord five{"Q", {"a", "b", "c", "d", "e"}, "Ex"}; // the key's first character
    const std::string bytes = BuildQuestionRecord(five);
    EXPECT_EQ(bytes, "Q\r\na\r\nb\r\nc\r\nd\r\ne\r\n=E\r\n\r\n");
    const RecordParse parse = ParseQuestionRecord(bytes, RecordMode::Strict);
    ASSERT_TRUE(parse.ok());
    EXPECT_EQ(parse.record.answers, five.answers);
    EXPECT_EQ(parse.record.key, "E");
}

TEST(QuestionRecord, CheckToWriteNamesTheRuleAndTheLine) {
    struct Case {
        const char* what;
        QuestionRecord record;
        bool fourOnly;
        RecordRule rule;
        int line;
    };
    const std::vector<std::string> four = {"a", "b", "c", "d"};
    const std::vector<Case> cases = {
        {"good, four", {"P", four, "d"}, true, RecordRule::None, 0},
        {"good, five, lower-case e",
         {"P", {"a", "b", "c", "d", "e"}, "e"},
         false,
         RecordRule::None,
         0},
        {"empty question", {"", four, "a"}, false, RecordRule::EmptyStatement, 1},
        {"empty answer c", {"P", {"a", "b", "", "d"}, "a"}, false, RecordRule::EmptyAnswer, 4},
        {"no letter", {"P", four, ""}, false, RecordRule::EmptyKey, 7},
        {"F", {"P", four, "F"}, false, RecordRule::KeyBeyondAnswers, 7},
        {"E with four only",
         {"P", {"a", "b", "c", "d", "e"}, "E"},
         true,
         RecordRule::KeyBeyondAnswers,
         7},
        {"E without a fifth answer", {"P", four, "e"}, false, RecordRule::KeyNamesEmptyAnswer, 6},
        {"a digit", {"P", four, "1"}, false, RecordRule::KeyNotUsable, 7},
        {"long answer b",
         {"P", {"a", std::string(kMaxLineLength + 1, 'b'), "c", "d"}, "a"},
         false,
         RecordRule::LineTooLong,
         3},
        {"answer d is a formula",
         {"P", {"a", "b", "c", "=SUMA(A1)"}, "a"},
         false,
         RecordRule::LooksLikeKeyLine,
         5},
        {"question ends like a key", {"Si x=a", four, "a"}, false, RecordRule::LooksLikeKeyLine, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordParse check = CheckRecordToWrite(c.record, c.fourOnly);
        EXPECT_EQ(check.broken, c.rule);
        EXPECT_EQ(check.line, c.line);
        // What passes is what the strict reader accepts once written.
        if (c.rule == RecordRule::None) {
            EXPECT_TRUE(
                ParseQuestionRecord(BuildQuestionRecord(c.record), RecordMode::Strict).ok());
        }
    }
}

// In "=c\n=D\r\n" the LF completes the first pattern and the CR the second, so the LF after it
// finds nothing. In "==a\n" the second "=" fails the letter check and resets the scanner, so it
// does not open a new pattern.
TEST(QuestionRecord, KeyLineScannerFindsThePatternAsTheRebuildDoes) {
    const std::vector<std::pair<std::string, int>> cases = {
        {kFour, 1},           {"x=a\r", 1}, // not only at a line's start
        {"=c\n=D\r\n", 2},    {"=a", 0},    // no line end after it
        {"=f\r\n= a\r\n", 0}, {"==a\n", 0}, // the byte that failed does not start a new pattern
        {"=a=b\n", 0},
    };
    for (const auto& [bytes, keys] : cases) {
        SCOPED_TRACE(bytes);
        KeyLineScanner scanner;
        int found = 0;
        for (char c : bytes)
            found += scanner.Feed(static_cast<unsigned char>(c)) ? 1 : 0;
        EXPECT_EQ(found, keys);
    }
}

// For "Solo\nuno\n=a\n" the statement ends at the LF at 4 and the answers at the LF at 8, right
// before "=a". For "P\r\n=SUMA\r\nb\r\n" the last line "b" is no key line, so the answers run to
// the end at 13.
TEST(QuestionRecord, StatementAndAnswersEnds) {
    struct Case {
        std::string record;
        std::size_t statement;
        std::size_t answers;
    };
    const std::vector<Case> cases = {
        {kFour, 1, kFour.find("\r\n=b")},
        {"Solo\nuno\n=a\n", 4, 8},
        {"P\r\n=SUMA\r\nb\r\n", 1, 13}, // no key line last: everything
        {"Sin fin", 7, 7},
        {"=a\r\n", 2, 4}, // the only line is no key line of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(StatementEnd(c.record), c.statement);
        EXPECT_EQ(AnswersEnd(c.record), c.answers);
    }
}

// "x=f" fails on the letter and "x= a" because a space, not "=", precedes the letter; the empty
// line has nothing to end in.
TEST(QuestionRecord, EndsLikeKeyLine) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Si x=a", true}, {"=E", true}, {"x=f", false}, {"a", false}, {"x= a", false}, {"", false}};
    for (const auto& [line, keyLike] : cases)
        EXPECT_EQ(EndsLikeKeyLine(line), keyLike) << line;
}

// '@' and '`' sit just before 'A' and 'a', testing the lower bounds. Bytes are cast to unsigned
// char so that '\xC1' arrives as 193, as it would from a file, and not as a negative value.
TEST(QuestionRecord, KeyLettersAndTheAnswersTheyName) {
    const std::vector<std::pair<char, int>> cases = {{'a', 0},  {'A', 0},  {'c', 2},    {'E', 4},
                                                     {'e', 4},  {'f', -1}, {'F', -1},   {'@', -1},
                                                     {'`', -1}, {'1', -1}, {'\xC1', -1}};
    for (const auto& [c, answer] : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(KeyLetterAnswer(static_cast<unsigned char>(c)), answer);
        EXPECT_EQ(IsKeyLetter(static_cast<unsigned char>(c)), answer >= 0);
    }
}

// The Windows-1252 name becomes a UTF-8 name for both the folder and the question file, while the
// index keeps its fixed name inside that folder.
TEST(QuestionRecord, SubjectPathsFollowTheName) {
    const SubjectPaths paths = SubjectPathsIn("/datos", "Qu\xedmica");
    EXPECT_EQ(paths.questionFile, std::filesystem::path("/datos/Química/Química.txt"));
    EXPECT_EQ(paths.indexFile, std::filesystem::path("/datos/Química/Off_Materia.bin"));
}

TEST(QuestionKey, IsTheSha256OfTheLengthAndTheFoldedRecord) {
    // Worked out by hand: SHA-256 of the length as 8 little-endian bytes, then the record with
    // "a" to "z" in capitals.
    const std::string record = "Alfa?\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=a\r\n\r\n";
    // A fixed digest pins the exact layout: a different width or byte order for the length, or
    // different folding, would change it.
    EXPECT_EQ(KeyText(KeyOfQuestion(record)),
              "2cad293783f7c6d735fa4fc9b6db378c5db9e0aef73e340342f968ad62a7ab8c");
}

} // namespace
} // namespace vexamo

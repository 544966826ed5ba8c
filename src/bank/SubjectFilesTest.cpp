/*
 * Tests of a subject's two files: a question text file of records (question line, answers, a key
 * line such as =A, then empty lines) and a binary index holding a four-byte count followed by one
 * four-byte entry per question. Each entry holds the record's byte offset, with bit 31 as the
 * asked flag. Each test builds both files in a temporary folder through Subject, calls one routine
 * (rebuild, tail cut, repair, question read, flag update, offset read or block read) and compares
 * the exact bytes left on disk. Tests that go through a Catalogue also check the question count
 * written back into it.
 */
#include "bank/SubjectFiles.h"

#include "bank/Catalogue.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vexamo {
namespace {
namespace fs = std::filesystem;
using testing::Hex;
using testing::PutLE32;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// An index written byte by byte: the count, then one entry per value.
std::string IndexBytes(std::uint32_t count, const std::vector<std::uint32_t>& entries) {
    // The count is written first at byte 0, then entry i at byte 4 + 4i, so {0, 22} gives 12
    // bytes: the count 2, then 0, then 22.
    std::string s;
    PutLE32(s, 0, count);
    for (std::size_t i = 0; i < entries.size(); ++i)
        PutLE32(s, 4 + 4 * i, entries[i]);
    return s;
}

// This is the usual case, where the count matches the entries. The other overload lets tests store
// a count larger or smaller than the entries present.
std::string IndexBytes(const std::vector<std::uint32_t>& entries) {
    return IndexBytes(static_cast<std::uint32_t>(entries.size()), entries);
}

// Each instance gets a fresh temporary folder, so cases run inside one loop never see each other's
// files.
struct Subject {
    TempDir dir;
    SubjectPaths paths{dir / "Materia.txt", dir / "Off_Materia.bin", {}};

    // Both files are written whole, replacing earlier content; tests that need a file missing
    // write only one or remove it afterwards.
    void Write(std::string_view questions, std::string_view index) const {
        WriteBytes(paths.questionFile, questions);
        WriteBytes(paths.indexFile, index);
    }
};

// Records of 22 bytes each: "P0\r\n", four answers, "=A\r\n\r\n".
const std::string kQ0 = "P0\r\na\r\nb\r\nc\r\nd\r\n=A\r\n\r\n";
// kQ0, kQ1 and kQ2 differ only in the digit and the key letter, so three in a row sit at offsets
// 0, 22 and 44.
const std::string kQ1 = "P1\r\na\r\nb\r\nc\r\nd\r\n=B\r\n\r\n";
const std::string kQ2 = "P2\r\na\r\nb\r\nc\r\nd\r\n=C\r\n\r\n";

// ---- RebuildIndex ----

struct RebuildCase {
    // This label is shown through SCOPED_TRACE when an expectation fails.
    const char* what;
    std::string questions;
    // These are the exact offsets the rebuilt index must list; the count written is their number.
    std::vector<std::uint32_t> offsets;
};

// A record is counted only once its key is found: = followed by one letter A to E in either case
// and then a CR or LF, wherever in a line it falls. After a key the run of line ends is skipped,
// and the next other byte starts a record. For example, "x=c\r\n" ends a record at byte 5, giving
// 0, 5 and 23. "==A" and "=AA" never match, so that case lists nothing.
const RebuildCase kRebuildCases[] = {
    {"records as the editor writes them", kQ0 + kQ1, {0, 22}},
    {"four and five answers", "P\r\na\r\nb\r\nc\r\nd\r\ne\r\n=E\r\n\r\n" + kQ1, {0, 24}},
    {"leading empty lines", "\r\n\r\n\n" + kQ0 + kQ1, {5, 27}},
    {"last record without its empty line", kQ0 + "P1\r\na\r\nb\r\nc\r\nd\r\n=D\r\n", {0, 22}},
    {"last key without any line end", kQ0 + "P1\r\na\r\nb\r\nc\r\nd\r\n=D", {0}},
    {"key pattern at the end of a question line",
     "x=c\r\na\r\nb\r\nc\r\nd\r\n=d\r\n\r\n" + kQ1,
     {0, 5, 23}},
    {"key pattern inside a line is not at a line end",
     "x=cy\r\na\r\nb\r\nc\r\nd\r\n=d\r\n\r\n",
     {0}},
    {"lower-case keys",
     "P\r\na\r\nb\r\nc\r\nd\r\n=e\r\n\r\nQ\r\na\r\nb\r\nc\r\nd\r\n=a\n",
     {0, 21}},
    {"CR-only line ends", "P\ra\rb\rc\rd\r=B\r\rQ\ra\rb\rc\rd\r=c\r\r", {0, 14}},
    {"LF-only line ends", "P\na\nb\nc\nd\n=B\n\nQ\na\nb\nc\nd\n=c\n\n", {0, 14}},
    {"letters past E are no key", "P\r\n=F\r\n=f\r\n=AB\r\n=A\r\n\r\n", {0}},
    {"the byte that breaks a match is not looked at again", "P\r\n==A\r\n=AA\r\n", {}},
    {"text after the last key is no question", kQ0 + "Pregunta sin clave\r\n", {0}},
    {"empty file", "", {}},
    {"only line ends", "\r\n\r\n\n\r", {}},
};

// The index starts with flagged, unrelated entries, so a match proves it is rebuilt from the
// question file alone with every asked flag cleared. The question file must come out byte for byte
// unchanged.
TEST(RebuildIndex, AwkwardFilesGiveTheseExactIndexes) {
    for (const RebuildCase& c : kRebuildCases) {
        SCOPED_TRACE(c.what);
        Subject s;
        s.Write(c.questions, IndexBytes({0x80000000u, 0x80000007u, 0x12345678u}));
        const auto count = RebuildIndexFile(s.paths);
        ASSERT_TRUE(count.has_value());
        EXPECT_EQ(*count, c.offsets.size());
        EXPECT_EQ(Hex(ReadBytes(s.paths.indexFile)), Hex(IndexBytes(c.offsets)));
        EXPECT_EQ(ReadBytes(s.paths.questionFile), c.questions);
    }
}

// A hard link keeps the old index file reachable: had the rebuild written in place, old-link would
// show the new bytes. Three directory entries (questions, index, link) mean no temporary file is
// left behind.
TEST(RebuildIndex, ReplacesTheIndexAsAWholeAndLeavesNoTemporary) {
    Subject s;
    const std::string old = IndexBytes({0x80000000u});
    s.Write(kQ0 + kQ1, old);
    ASSERT_EQ(::link(s.paths.indexFile.c_str(), (s.dir / "old-link").c_str()), 0);
    ASSERT_EQ(RebuildIndexFile(s.paths), 2u);
    EXPECT_EQ(ReadBytes(s.dir / "old-link"), old); // not rewritten in place
    EXPECT_EQ(ReadBytes(s.paths.indexFile), IndexBytes({0, 22}));
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir.Path()), fs::directory_iterator()), 3);
    // The permissions of the replaced index carry over.
    fs::permissions(s.paths.indexFile, fs::perms(0640));
    ASSERT_EQ(RebuildIndexFile(s.paths), 2u);
    EXPECT_EQ(fs::status(s.paths.indexFile).permissions() & fs::perms::mask, fs::perms(0640));
}

TEST(RebuildIndex, MissingFiles) {
    Subject s;
    // No question file: an empty subject.
    WriteBytes(s.paths.indexFile, IndexBytes({0, 22}));
    // The stale entries 0 and 22 vanish; only a count of zero remains.
    EXPECT_EQ(RebuildIndexFile(s.paths), 0u);
    EXPECT_EQ(ReadBytes(s.paths.indexFile), IndexBytes({}));
    // No folder: nothing can be written.
    const SubjectPaths gone{s.dir / "no" / "Materia.txt", s.dir / "no" / "Off_Materia.bin", {}};
    EXPECT_FALSE(RebuildIndexFile(gone).has_value());
    EXPECT_FALSE(fs::exists(s.dir / "no"));
    // Default, empty paths fail the same way.
    EXPECT_FALSE(RebuildIndexFile(SubjectPaths{}).has_value());
}

// Records of many lengths, so that keys and line-end runs fall across every read boundary.
TEST(RebuildIndex, LongFileAcrossReadBoundaries) {
    Subject s;
    std::string text;
    std::vector<std::uint32_t> offsets;
    // Question lines of 9 to 105 bytes and answers of 1 to 13 letters shift every offset
    // differently. Odd records end in a lower-case key and one empty line, even ones in an
    // upper-case key and two.
    for (int i = 0; i < 4000; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(text.size()));
        text += "Pregunta " + std::string(static_cast<std::size_t>(i % 97), 'q') + "\r\n";
        for (char a = 'a'; a <= 'd'; ++a)
            text += std::string(1 + i % 13, a) + "\r\n";
        text += i % 2 ? "=b\r\n\r\n" : "=C\r\n\r\n\r\n";
    }
    // The index starts empty, so nothing of it can survive into the result.
    s.Write(text, "");
    ASSERT_EQ(RebuildIndexFile(s.paths), offsets.size());
    EXPECT_EQ(ReadBytes(s.paths.indexFile), IndexBytes(offsets));
}

// This runs the same rebuild through the catalogue: the paths come from the subject's name, and
// the stale count of 7 in the index is ignored. After reloading, the three records found become
// subject 0's question count, while subject 1 keeps 0.
TEST(RebuildIndex, WritesTheCountIntoTheCatalogue) {
    TempDir dir;
    Catalogue cat(dir.Path());
    ASSERT_TRUE(cat.LoadOrCreate());
    ASSERT_TRUE(cat.AddSubject("Qu\xEDmica", 0));
    // \xED is written as a single byte, and the literal is split after it because the following a,
    // a hex digit, would otherwise be read into the same escape.
    ASSERT_TRUE(cat.AddSubject("Vac\xED"
                               "a",
                               0));
    // The question file is named after the subject and sits in a folder of that name; the index
    // keeps its fixed name.
    const SubjectPaths paths = PathsOf(cat, 0);
    EXPECT_EQ(paths.questionFile, dir / "Química" / "Química.txt");
    EXPECT_EQ(paths.indexFile, dir / "Química" / "Off_Materia.bin");
    WriteBytes(paths.questionFile, kQ0 + kQ1 + kQ2);
    WriteBytes(paths.indexFile, IndexBytes(7, {0x80000000u}));
    ASSERT_TRUE(RebuildIndex(cat, 0));
    EXPECT_EQ(ReadBytes(paths.indexFile), IndexBytes({0, 22, 44}));
    ASSERT_TRUE(cat.LoadCatalogue());
    EXPECT_EQ(cat.subjects[0].QuestionCount(), 3u);
    EXPECT_EQ(cat.subjects[1].QuestionCount(), 0u);

    // With the folder gone the rebuild fails and must leave the stored count at 3 rather than
    // reset it. A subject number past the last subject fails too and gets empty paths.
    fs::remove_all(dir / "Química");
    EXPECT_FALSE(RebuildIndex(cat, 0));
    ASSERT_TRUE(cat.LoadCatalogue());
    EXPECT_EQ(cat.subjects[0].QuestionCount(), 3u);
    EXPECT_FALSE(RebuildIndex(cat, 2));
    EXPECT_TRUE(PathsOf(cat, 2).indexFile.empty());
}

// ---- What follows the last indexed question ----

struct TailCase {
    const char* what;
    std::string questions;
    std::string index;
    std::optional<std::int64_t> end; // IndexedEnd
    std::uint32_t questionsCut;      // key lines among the bytes cut
};

// This record is cut off after its second answer and has no key line, so cutting it removes bytes
// but counts no question.
const std::string kHalf = "P1\r\na\r\nb";

// IndexedEnd is where the last indexed record ends, its key line and the empty lines after it
// included. "=SUMA(A1)" is no key line, so that record ends after =B and its empty line: 3 + 11 +
// 9 + 4 + 2 = 29. If the last record shows no key line, no end is placed and all 65 bytes stay. A
// count beyond the entries, falling offsets or an offset past the file give no end.
const TailCase kTailCases[] = {
    {"nothing after the last question", kQ0 + kQ1, IndexBytes({0, 22}), 44, 0},
    {"whole questions a stopped writer left", kQ0 + kQ1 + kQ2, IndexBytes({0x80000000u}), 22, 2},
    {"half a question", kQ0 + kHalf, IndexBytes({0}), 22, 0},
    {"the empty lines after the key belong to the record", kQ0 + "\r\n\r\n" + kQ1, IndexBytes({0}),
     26, 1},
    {"LF-only line ends", "P\na\nb\nc\nd\n=B\n\nQ\na\nb\nc\nd\n=c\n\n", IndexBytes({0}), 14, 1},
    {"an answer that begins with = is no key line",
     "P\r\n=SUMA(A1)\r\nb\r\nc\r\nd\r\n=B\r\n\r\n" + kQ1, IndexBytes({0}), 29, 1},
    {"last record without its empty line", kQ0 + "P1\r\na\r\nb\r\nc\r\nd\r\n=D\r\n",
     IndexBytes({0, 22}), 42, 0},
    {"a last question without key line keeps everything",
     kQ0 + "P\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n" + kQ1, IndexBytes({0, 22}), 65, 0},
    {"an empty index owns no byte", kQ0, IndexBytes({}), 0, 1},
    {"a count beyond the entries cannot tell", kQ0 + kQ1 + kQ2, IndexBytes(3, {0, 22}),
     std::nullopt, 0},
    {"offsets that do not climb cannot tell", kQ0 + kQ1 + kQ2, IndexBytes({22, 0}), std::nullopt,
     0},
    {"an offset past the file cannot tell", kQ0 + kQ1, IndexBytes({0, 500}), std::nullopt, 0},
};

// The question file is cut to the indexed end, or kept whole when there is none. The cut bytes go
// to "Materia (sin índice).txt" beside it, and the index is never written. A second cut must find
// nothing more.
TEST(UnindexedTail, TheIndexSaysWhereTheQuestionsEndAndTheRestIsCutAndKept) {
    for (const TailCase& c : kTailCases) {
        SCOPED_TRACE(c.what);
        Subject s;
        s.Write(c.questions, c.index);
        EXPECT_EQ(IndexedEnd(s.paths), c.end);
        const auto cut = CutUnindexedTail(s.paths);
        ASSERT_TRUE(cut.has_value());
        // With no end known, keep is the whole file and nothing is cut.
        const std::size_t keep = c.end ? static_cast<std::size_t>(*c.end) : c.questions.size();
        EXPECT_EQ(ReadBytes(s.paths.questionFile), c.questions.substr(0, keep));
        EXPECT_EQ(ReadBytes(s.paths.indexFile), c.index) << "the index is never touched";
        EXPECT_EQ(cut->bytes, static_cast<std::int64_t>(c.questions.size() - keep));
        EXPECT_EQ(cut->questions, c.questionsCut);
        if (cut->bytes > 0) {
            EXPECT_EQ(cut->keptIn, s.dir / "Materia (sin índice).txt");
            EXPECT_EQ(ReadBytes(cut->keptIn), c.questions.substr(keep));
        } else {
            // When no bytes are cut, no tail file is created.
            EXPECT_FALSE(fs::exists(UnindexedTailFile(s.paths)));
        }
        // A second cut finds nothing more.
        EXPECT_EQ(CutUnindexedTail(s.paths)->bytes, 0);
    }
}

// Consecutive cuts append to the tail file rather than replace it: 22 bytes of kQ1, then 22 of
// kQ2, leave both in that order.
TEST(UnindexedTail, CutsAddToWhatWasKeptAndMissingFilesCutNothing) {
    Subject s;
    s.Write(kQ0 + kQ1, IndexBytes({0}));
    ASSERT_EQ(CutUnindexedTail(s.paths)->bytes, 22);
    WriteBytes(s.paths.questionFile, kQ0 + kQ2);
    ASSERT_EQ(CutUnindexedTail(s.paths)->bytes, 22);
    EXPECT_EQ(ReadBytes(UnindexedTailFile(s.paths)), kQ1 + kQ2);
    EXPECT_EQ(ReadBytes(s.paths.questionFile), kQ0);

    fs::remove(s.paths.indexFile); // only the rebuild can tell where questions end
    WriteBytes(s.paths.questionFile, kQ0 + kQ1);
    EXPECT_FALSE(IndexedEnd(s.paths).has_value());
    EXPECT_EQ(CutUnindexedTail(s.paths)->bytes, 0);
    EXPECT_EQ(ReadBytes(s.paths.questionFile), kQ0 + kQ1);

    // The bytes cannot be kept: nothing is cut.
    WriteBytes(s.paths.indexFile, IndexBytes({0}));
    fs::remove(UnindexedTailFile(s.paths));
    fs::create_directory(UnindexedTailFile(s.paths));
    // The failure shows as nullopt, not as a cut of zero bytes, and the question file keeps both
    // records.
    EXPECT_FALSE(CutUnindexedTail(s.paths).has_value());
    EXPECT_EQ(ReadBytes(s.paths.questionFile), kQ0 + kQ1);
}

// The repair first cuts everything past the record at 22: 22 bytes of kQ2 plus 8 of kHalf, of
// which only kQ2 has a key line. It then rebuilds, so the index loses its flag and the catalogue
// count is rewritten from the two records kept.
TEST(RepairSubjectFiles, CutsWhatTheIndexDoesNotReachThenRebuilds) {
    TempDir dir;
    Catalogue cat(dir.Path());
    ASSERT_TRUE(cat.LoadOrCreate());
    ASSERT_TRUE(cat.AddSubject("Historia", 0));
    const SubjectPaths paths = PathsOf(cat, 0);
    // Two questions indexed and counted, one whole and half another after them.
    WriteBytes(paths.questionFile, kQ0 + kQ1 + kQ2 + kHalf);
    WriteBytes(paths.indexFile, IndexBytes({0x80000000u, 22}));
    ASSERT_TRUE(cat.SetQuestionCount(0, 2));
    const auto cut = RepairSubjectFiles(cat, 0);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->bytes, static_cast<std::int64_t>(kQ2.size() + kHalf.size()));
    EXPECT_EQ(cut->questions, 1u);
    EXPECT_EQ(ReadBytes(paths.questionFile), kQ0 + kQ1);
    EXPECT_EQ(ReadBytes(paths.indexFile), IndexBytes({0, 22}));
    ASSERT_TRUE(cat.LoadCatalogue());
    EXPECT_EQ(cat.subjects[0].QuestionCount(), 2u);

    // Without an index the question file is the only witness: everything is indexed.
    fs::remove(paths.indexFile);
    WriteBytes(paths.questionFile, kQ0 + kQ1 + kQ2);
    EXPECT_EQ(RepairSubjectFiles(cat, 0)->bytes, 0);
    ASSERT_TRUE(cat.LoadCatalogue());
    EXPECT_EQ(cat.subjects[0].QuestionCount(), 3u);
    // Subject 1 does not exist, so there is nothing to repair.
    EXPECT_FALSE(RepairSubjectFiles(cat, 1).has_value());
}

// ---- ReadQuestion ----

TEST(ReadQuestion, AnswersAndKeyAsWritten) {
    // Each record is placed between kQ0 and kQ1, so the read starts mid-file at offset 22 and must
    // stop before kQ1's lines.
    const struct {
        const char* what;
        std::string record;
        std::vector<std::string> answers;
        std::string key;
    } cases[] = {
        {"four answers",
         "\xBFQu\xE9?\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=C\r\n\r\n",
         {"uno", "dos", "tres", "cuatro"},
         "C"},
        {"five answers",
         "\xBFQu\xE9?\r\nuno\r\ndos\r\ntres\r\ncuatro\r\ncinco\r\n=e\r\n\r\n",
         {"uno", "dos", "tres", "cuatro", "cinco"},
         "e"},
        {"lower-case key",
         "\xBFQu\xE9?\r\nuno\r\ndos\r\ntres\r\ncuatro\r\n=b\r\n\r\n",
         {"uno", "dos", "tres", "cuatro"},
         "b"},
        {"empty answer line",
         "\xBFQu\xE9?\r\nuno\r\n\r\ntres\r\ncuatro\r\n=A\r\n\r\n",
         {"uno", "", "tres", "cuatro"},
         "A"},
        {"LF-only line ends",
         "\xBFQu\xE9?\nuno\ndos\ntres\ncuatro\n=D\n\n",
         {"uno", "dos", "tres", "cuatro"},
         "D"},
        {"no key within seven lines",
         "\xBFQu\xE9?\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n=A\r\n",
         {"1", "2", "3", "4", "5"},
         ""},
        {"answer that begins with =",
         "\xBFQu\xE9?\r\nuno\r\n=SUMA(A1:A3)\r\ntres\r\ncuatro\r\n=B\r\n\r\n",
         {"uno", "=SUMA(A1:A3)", "tres", "cuatro"},
         "B"},
        {"odd key line, next record close behind",
         "\xBFQu\xE9?\r\n=x\r\n\r\nP\r\na\r\n=B\r\n\r\n",
         {},
         "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Subject s;
        s.Write(
            kQ0 + c.record + kQ1,
            IndexBytes({0, 0x80000000u | 22u, 22u + static_cast<std::uint32_t>(c.record.size())}));
        const auto q = ReadQuestion(s.paths, 1); // the asked flag is not part of the offset
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->text, "\xBFQu\xE9?");
        EXPECT_EQ(q->answers, c.answers);
        EXPECT_EQ(q->AnswerCount(), static_cast<int>(c.answers.size()));
        EXPECT_EQ(q->key, c.key);
    }
}

// Lines keep at most 1023 bytes: the 1500-byte question and the 1024-byte answer are cut to 1023.
// The rest of each line is skipped, so the next answer still reads as c. A line of exactly 1023
// bytes is kept whole.
TEST(ReadQuestion, LongLinesAreCutAndTheRestOfTheLineSkipped) {
    Subject s;
    const std::string longText(1500, 'x');
    const std::string exact(1023, 'y');
    s.Write(longText + "\r\n" + exact + "\r\n" + std::string(1024, 'z') +
                "\r\nc\r\nd\r\n=A\r\n\r\n",
            IndexBytes({0}));
    const auto q = ReadQuestion(s.paths, 0);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->text, std::string(1023, 'x'));
    EXPECT_EQ(q->answers, (std::vector<std::string>{exact, std::string(1023, 'z'), "c", "d"}));
    EXPECT_EQ(q->key, "A");
}

// When the file ends inside the record, what was read is still returned: the text, two answers and
// an empty key.
TEST(ReadQuestion, RecordCutShortByTheEndOfTheFile) {
    Subject s;
    s.Write(kQ0 + "\xBFQu\xE9?\r\nuno\r\ndos", IndexBytes({0, 22}));
    const auto q = ReadQuestion(s.paths, 1);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->text, "\xBFQu\xE9?");
    EXPECT_EQ(q->answers, (std::vector<std::string>{"uno", "dos"}));
    EXPECT_EQ(q->key, "");
}

TEST(ReadQuestion, NothingToReadGivesNothing) {
    // An offset at or past the end of the question file, or an absent entry, reads as nothing;
    // reading never creates a missing question file.
    Subject s;
    EXPECT_FALSE(ReadQuestion(s.paths, 0).has_value()); // neither file exists
    s.Write(kQ0, IndexBytes(3, {0, 22}));               // count larger than the entries
    EXPECT_TRUE(ReadQuestion(s.paths, 0).has_value());
    EXPECT_FALSE(ReadQuestion(s.paths, 1).has_value()); // offset at the end of the file
    EXPECT_FALSE(ReadQuestion(s.paths, 2).has_value()); // entry missing from the file
    EXPECT_FALSE(ReadQuestion(s.paths, 0xFFFFFFFFu).has_value());
    s.Write(kQ0, IndexBytes({0x7FFFFFFFu})); // offset far past the end
    EXPECT_FALSE(ReadQuestion(s.paths, 0).has_value());
    s.Write("", IndexBytes({0}));
    fs::remove(s.paths.questionFile);
    EXPECT_FALSE(ReadQuestion(s.paths, 0).has_value());
    EXPECT_FALSE(fs::exists(s.paths.questionFile));
}

// ---- Asked flags ----

TEST(AskedFlags, ReadAndSetInPlace) {
    // MarkAsked sets bit 31 in the file in place, IndexEntry returns the entry with the flag, and
    // ClearAsked strips the flag from every entry while keeping the offsets and the count.
    Subject s;
    s.Write(kQ0 + kQ1 + kQ2, IndexBytes({0, 0x80000000u | 22u, 44}));
    EXPECT_EQ(IndexCount(s.paths), 3u);
    EXPECT_FALSE(IsAsked(s.paths, 0));
    EXPECT_TRUE(IsAsked(s.paths, 1));
    EXPECT_FALSE(IsAsked(s.paths, 2));
    MarkAsked(s.paths, 2);
    EXPECT_EQ(Hex(ReadBytes(s.paths.indexFile)),
              Hex(IndexBytes({0, 0x80000000u | 22u, 0x80000000u | 44u})));
    MarkAsked(s.paths, 1); // already set: unchanged
    EXPECT_EQ(Hex(ReadBytes(s.paths.indexFile)),
              Hex(IndexBytes({0, 0x80000000u | 22u, 0x80000000u | 44u})));
    EXPECT_EQ(IndexEntry(s.paths, 2), 0x80000000u | 44u);
    ClearAsked(s.paths);
    EXPECT_EQ(Hex(ReadBytes(s.paths.indexFile)), Hex(IndexBytes({0, 22, 44})));
}

TEST(AskedFlags, BeyondTheCountIsAskedAndNeverWritten) {
    // IndexCount is the smaller of the stored count and the entries present, here 2. Every
    // question from 2 up reads as asked, and marking or clearing leaves the file byte for byte as
    // it was, count of 5 included.
    Subject s;
    // The count says 5 but only 2 entries are there.
    const std::string index = IndexBytes(5, {0, 22});
    s.Write(kQ0 + kQ1, index);
    EXPECT_EQ(IndexCount(s.paths), 2u);
    for (std::uint32_t n : {2u, 3u, 4u, 5u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(IsAsked(s.paths, n));
        MarkAsked(s.paths, n);
        EXPECT_FALSE(IndexEntry(s.paths, n).has_value());
    }
    EXPECT_EQ(ReadBytes(s.paths.indexFile), index);
    ClearAsked(s.paths);
    EXPECT_EQ(ReadBytes(s.paths.indexFile), index);
}

TEST(AskedFlags, MissingOrShortIndex) {
    // With no index, the count is 0, every question reads as asked, and neither flag routine
    // creates the file. An index shorter than its four-byte count also reads as count 0.
    Subject s;
    EXPECT_EQ(IndexCount(s.paths), 0u);
    EXPECT_TRUE(IsAsked(s.paths, 0));
    MarkAsked(s.paths, 0);
    ClearAsked(s.paths);
    EXPECT_FALSE(fs::exists(s.paths.indexFile));
    WriteBytes(s.paths.indexFile, "\x05\x00");
    EXPECT_EQ(IndexCount(s.paths), 0u);
    EXPECT_TRUE(IsAsked(s.paths, 0));
}

TEST(AskedFlags, ClearAskedOverManyEntries) {
    Subject s;
    std::vector<std::uint32_t> flagged, clear;
    // Two of every three entries get the flag; after ClearAsked all 40000 must equal the plain
    // offsets i * 3.
    for (std::uint32_t i = 0; i < 40000; ++i) {
        clear.push_back(i * 3);
        flagged.push_back(i % 3 ? (i * 3) | 0x80000000u : i * 3);
    }
    s.Write("", IndexBytes(flagged));
    ClearAsked(s.paths);
    EXPECT_EQ(ReadBytes(s.paths.indexFile), IndexBytes(clear));
}

// ---- Index offsets and missing files ----

TEST(ReadIndexOffsets, FlagsClearedAndBoundedByTheEntriesPresent) {
    // ReadIndexOffsets copies entries from a start index with bit 31 cleared, stopping at the end
    // of the span or of the entries present, whichever comes first; the count of 3005 does not
    // extend it. From 2990 only 10 remain, and from 3000 none.
    Subject s;
    std::vector<std::uint32_t> entries, offsets;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        offsets.push_back(i * 7);
        entries.push_back(i % 2 ? (i * 7) | 0x80000000u : i * 7);
    }
    // The count says 3005; 3000 entries are there.
    s.Write("", IndexBytes(3005, entries));
    // The marker value shows any slot the copy did not fill.
    std::vector<std::uint32_t> out(2500, 0xDEADBEEFu);
    // Across the reader's own 1024-entry pieces.
    ASSERT_EQ(ReadIndexOffsets(s.paths, 1, out), 2500u);
    EXPECT_EQ(out, std::vector<std::uint32_t>(offsets.begin() + 1, offsets.begin() + 2501));
    ASSERT_EQ(ReadIndexOffsets(s.paths, 2990, out), 10u);
    EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.begin() + 10),
              std::vector<std::uint32_t>(offsets.begin() + 2990, offsets.end()));
    EXPECT_EQ(ReadIndexOffsets(s.paths, 3000, out), 0u);
    EXPECT_EQ(ReadIndexOffsets(s.paths, 0, std::span<std::uint32_t>()), 0u);
    fs::remove(s.paths.indexFile);
    EXPECT_EQ(ReadIndexOffsets(s.paths, 0, out), 0u);
}

struct MissingCase {
    const char* what;
    bool questionFile;
    std::optional<std::string> index; // nullopt: no index file
    // This is the result SubjectFilesMissing must give.
    bool missing;
};

TEST(SubjectFilesMissing, IndexOrQuestionFileThatShouldBeThere) {
    // Four zero bytes make an index whose count is 0.
    const std::string empty(4, '\0');
    // Missing means no index at all, or an index listing questions with no question file; an empty
    // index needs no question file. After RebuildIndexFile every layout passes, even with neither
    // file, since a missing question file rebuilds as an empty subject.
    const MissingCase cases[] = {
        {"both files", true, IndexBytes({0, 22}), false},
        {"a new empty subject", true, empty, false},
        {"empty, without its question file", false, empty, false},
        {"no index", true, std::nullopt, true},
        {"neither file", false, std::nullopt, true},
        {"questions listed but no question file", false, IndexBytes({0, 22}), true},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.what);
        Subject s;
        if (c.questionFile)
            WriteBytes(s.paths.questionFile, kQ0 + kQ1);
        if (c.index)
            WriteBytes(s.paths.indexFile, *c.index);
        EXPECT_EQ(SubjectFilesMissing(s.paths), c.missing);
        // The repair leaves a subject that misses nothing.
        ASSERT_TRUE(RebuildIndexFile(s.paths).has_value());
        EXPECT_FALSE(SubjectFilesMissing(s.paths));
    }
}

// ---- ReadQuestionBlock ----

struct BlockCase {
    const char* what;
    std::uint32_t first;
    std::uint32_t questionCount; // as the catalogue says
    std::size_t capacity;
    // This is the number of bytes the read must return.
    std::size_t bytes;
    // This is the number of questions the block covers, by which a scan advances.
    std::uint32_t questions;
};

// The file holds three 22-byte records at 0, 22 and 44. A question counts when its offset lies
// before the block's end, so 23 bytes from 0 cover two and 22 bytes only one. Running out of index
// entries covers every question left up to the catalogue count: first 2 with a count of 5 covers
// 3. A catalogue count of 2 caps the count even though 50 bytes reach the third record.
const BlockCase kBlockCases[] = {
    {"last question, rest longer than the block", 2, 3, 10, 10, 1},
    {"block ending exactly at the end of the file", 0, 3, 66, 66, 3},
    {"from the middle to exactly the end", 1, 3, 44, 44, 2},
    {"block larger than the rest", 1, 3, 4096, 44, 2},
    {"second question starts inside", 0, 3, 23, 23, 2},
    {"block ends where the second question starts", 0, 3, 22, 22, 1},
    {"one byte", 0, 3, 1, 1, 1},
    {"first beyond the count", 3, 3, 100, 0, 0},
    {"catalogue count above the index: the index ends first", 2, 5, 10, 10, 3},
    {"catalogue count below the index", 0, 2, 50, 50, 2},
};

TEST(ReadQuestionBlock, CountsTheQuestionsStartingInside) {
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.what);
        Subject s;
        const std::string text = kQ0 + kQ1 + kQ2;
        // Bit 31 is set on two entries and must not shift where the blocks start.
        s.Write(text, IndexBytes({0x80000000u, 22, 0x80000000u | 44u}));
        std::vector<char> buffer(c.capacity, '#');
        const QuestionBlock b =
            ReadQuestionBlock(s.paths, c.first, c.questionCount, std::span<char>(buffer));
        EXPECT_EQ(b.bytes, c.bytes);
        EXPECT_EQ(b.questions, c.questions);
        if (c.bytes > 0) {
            // Every record is 22 bytes, so question first starts at 22 * first.
            const std::size_t from = 22 * c.first;
            EXPECT_EQ(std::string(buffer.data(), b.bytes), text.substr(from, b.bytes));
        }
        // Bytes past the returned size must still hold '#', so the read writes nothing beyond what
        // it reports.
        for (std::size_t i = b.bytes; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#');
    }
}

// When nothing can be read, the block covers count minus first questions, so a caller advancing by
// that number still finishes: 4 - 1 = 3 with no files, 2 - 1 = 1 for an offset past the file, 2 -
// 0 = 2 with an empty buffer.
TEST(ReadQuestionBlock, UnreadableSubjectIsCoveredAtOnce) {
    Subject s;
    std::vector<char> buffer(64);
    // Missing files: nothing read, every remaining question covered, so a scan ends.
    QuestionBlock b = ReadQuestionBlock(s.paths, 1, 4, std::span<char>(buffer));
    EXPECT_EQ(b.bytes, 0u);
    EXPECT_EQ(b.questions, 3u);
    // An offset past the end of the question file.
    s.Write(kQ0, IndexBytes({0, 5000}));
    b = ReadQuestionBlock(s.paths, 1, 2, std::span<char>(buffer));
    EXPECT_EQ(b.bytes, 0u);
    EXPECT_EQ(b.questions, 1u);
    // No room to read into.
    b = ReadQuestionBlock(s.paths, 0, 2, std::span<char>());
    EXPECT_EQ(b.bytes, 0u);
    EXPECT_EQ(b.questions, 2u);
}

// Scanning a long subject block by block, the way the topic filter does.
TEST(ReadQuestionBlock, ScanOfALongSubjectVisitsEveryQuestionOnce) {
    Subject s;
    std::string text;
    std::vector<std::uint32_t> offsets;
    // Question lines grow by one byte per record up to 299 extra, so block ends land at varied
    // points inside records.
    for (int i = 0; i < 3000; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(text.size()));
        text += "P" + std::string(static_cast<std::size_t>(i % 300), 'p') +
                "\r\na\r\nb\r\nc\r\nd\r\n=A\r\n\r\n";
    }
    s.Write(text, IndexBytes(offsets));
    const auto count = static_cast<std::uint32_t>(offsets.size());
    std::vector<char> buffer(kQuestionBlockCapacity);
    std::uint32_t first = 0;
    int blocks = 0;
    // The expected count is the offsets that fall before the block's end, or all that remain once
    // the block reaches the end of the file. Advancing by the returned count must visit every
    // question exactly once.
    while (first < count) {
        const QuestionBlock b = ReadQuestionBlock(s.paths, first, count, std::span<char>(buffer));
        const std::size_t end = offsets[first] + b.bytes;
        std::uint32_t expected = 0;
        while (first + expected < count && offsets[first + expected] < end)
            ++expected;
        if (end == text.size())
            expected = count - first;
        ASSERT_EQ(b.questions, expected) << "block from question " << first;
        ASSERT_EQ(std::string(buffer.data(), b.bytes), text.substr(offsets[first], b.bytes));
        // A block covering no question would leave first unchanged and repeat forever, so each
        // step must cover at least one.
        first += b.questions;
        ++blocks;
    }
    EXPECT_EQ(first, count);
    EXPECT_GT(blocks, 100); // the file is far larger than one block
}

} // namespace
} // namespace vexamo

/*
 * Tests ParseMtr, BuildMtr and the import of .mtr files against files that HandMtr lays out field
 * by field, independently of BuildMtr. Good files are parsed and rebuilt byte for byte, and
 * allowed variants are accepted. A table of damages, applied to a good three-question file, must
 * each fail ParseMtr with a reason containing a given phrase. The same damaged file must also fail
 * ImportSubjectFile without changing the data folder. Name checks must fail with exactly the
 * reason SubjectNameProblem gives.
 */
#include "mtr/MtrFile.h"

#include "ExchangeTestSupport.h"
#include "bank/SubjectName.h"
#include "mtr/SubjectExchange.h"

#include <gtest/gtest.h>

#include <functional>

namespace vexamo {
namespace {
using testing::DataFolderFixture;
using testing::GetLE32;
using testing::IndexFor;
using testing::Join;
using testing::PutLE32;
using testing::Rec4;
using testing::Snapshot;
using testing::WriteBytes;

// A .mtr file put together field by field, not with BuildMtr.
std::string HandMtr(std::string_view name, const std::vector<std::string>& records,
                    const std::vector<bool>& asked = {}) {
    // 96-byte record: name length at 0, name from 1, question count at 64, index name length at 68
    // and the 15-byte index name from 69.
    std::string record(96, '\0');
    record[0] = static_cast<char>(name.size());
    record.replace(1, name.size(), name);
    PutLE32(record, 64, static_cast<std::uint32_t>(records.size()));
    record[68] = 15;
    record.replace(69, 15, "Off_Materia.bin");
    const std::string index = IndexFor(records, asked);
    const std::string questions = Join(records);
    std::string out(4, '\0');
    out += record;
    // out.size() is 100 here, the L1 position.
    PutLE32(out, out.size(), static_cast<std::uint32_t>(index.size()));
    out += index;
    // Here out.size() is 104 + L1, the L2 position.
    PutLE32(out, out.size(), static_cast<std::uint32_t>(questions.size()));
    out += questions;
    // The length word is written last, once the size is final.
    PutLE32(out, 0, static_cast<std::uint32_t>(out.size()));
    return out;
}

const std::vector<std::string> kThree = {Rec4("Primera?"), Rec4("Segunda?", 'c'),
                                         Rec4("Tercera?", 'D')};

TEST(MtrFile, AcceptsAWellFormedFileAndKeepsItsFlags) {
    // Only the second question is flagged as asked.
    const std::string bytes = HandMtr("Historia", kThree, {false, true, false});
    MtrContents out;
    std::string why;
    ASSERT_TRUE(ParseMtr(bytes, out, why)) << why;
    EXPECT_EQ(out.Name(), "Historia");
    ASSERT_EQ(out.questions.Count(), 3u);
    EXPECT_EQ(out.questions.Question(1), kThree[1]);
    EXPECT_EQ(out.questions.Question(2), kThree[2]);
    // The second entry is its offset (the first record's size) with the top bit set, so flags
    // survive parsing.
    EXPECT_EQ(out.questions.entries[1], static_cast<std::uint32_t>(kThree[0].size()) | 0x80000000u);
    // BuildMtr from the parsed record, with the same index and questions, reproduces HandMtr's
    // bytes exactly.
    EXPECT_EQ(BuildMtr(out.record, IndexFor(kThree, {false, true, false}), Join(kThree)), bytes);
}

TEST(MtrFile, AcceptsTheVariantsTheSubjectFilesAllow) {
    struct Case {
        const char* what;
        std::vector<std::string> records;
        std::string prefix; // empty lines before the first question
    };
    const std::vector<Case> cases = {
        {"no questions", {}, ""},
        {"five answers and a lower-case key",
         {testing::Rec("P", {"a", "b", "c", "d", "e"}, 'e')},
         ""},
        {"last record without its empty line",
         {Rec4("Uno"), "Dos\r\na\r\nb\r\nc\r\nd\r\n=B\r\n"},
         ""},
        {"several empty lines after a record", {Rec4("Uno") + "\r\n\r\n", Rec4("Dos")}, ""},
        {"empty lines before the first question", {Rec4("Uno")}, "\r\n\r\n"},
        {"a line of 1023 characters", {Rec4(std::string(1023, 'x'))}, ""},
    };
    for (const auto& c : cases) {
        std::string bytes = HandMtr("Materia", c.records);
        if (!c.prefix.empty()) {
            // Shift the one question and its index entry behind the prefix.
            const std::size_t section = 100 + 4 + 4 + 4 * c.records.size() + 4;
            bytes.insert(section, c.prefix);
            // 108 holds the first index entry. It moves to the prefix size because the question
            // now starts after the prefix; this works only for the one-record case.
            PutLE32(bytes, 108, static_cast<std::uint32_t>(c.prefix.size()));
            // The L2 word sits just before the section and now also covers the prefix.
            PutLE32(bytes, section - 4, static_cast<std::uint32_t>(bytes.size() - section));
            // The length word is mended last, after all the other sizes have changed.
            PutLE32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
        }
        MtrContents out;
        std::string why;
        EXPECT_TRUE(ParseMtr(bytes, out, why)) << c.what << ": " << why;
    }
}

// A damaged file: how it is made from a good one, and a word of the reason it must give.
struct Damage {
    // Label shown through SCOPED_TRACE.
    const char* what;
    // Turns a copy of the good file into the damaged one.
    std::function<void(std::string&)> make;
    // A phrase the reason must contain. It is empty for truncations, where any reason is accepted
    // because find("") is 0.
    const char* reason;
};

// Offsets into HandMtr("Historia", kThree): L1 = 16.
constexpr std::size_t kL1At = 100, kCountAt = 104, kFirstEntryAt = 108, kL2At = 120,
                      kSectionAt = 124;

// Mends the length word so that checks after it are reached.
void FixLength(std::string& b) {
    PutLE32(b, 0, static_cast<std::uint32_t>(b.size()));
}

void SetName(std::string& b, std::string_view name) {
    // Clears the whole 63-byte name field (file bytes 5..67), so no byte of the old name remains
    // after a shorter one.
    std::fill(b.begin() + 5, b.begin() + 68, '\0');
    b[4] = static_cast<char>(name.size());
    b.replace(5, name.size(), name);
}

// Replaces the question section with `records` (index entries follow them).
void SetQuestions(std::string& b, const std::vector<std::string>& records) {
    // Replaces the whole file, so the counts, index and lengths agree with the new records and
    // only the question format can fail.
    std::string fresh = HandMtr("Historia", records);
    b = fresh;
}

std::vector<Damage> Damages() {
    std::vector<Damage> d = {
        {"length word one too big", [](std::string& b) { PutLE32(b, 0, b.size() + 1); },
         "longitud"},
        {"length word one too small", [](std::string& b) { PutLE32(b, 0, b.size() - 1); },
         "longitud"},
        {"length word huge", [](std::string& b) { PutLE32(b, 0, 0xFFFFFFFFu); }, "longitud"},
        {"garbage appended", [](std::string& b) { b += "basura"; }, "longitud"},
        {"L1 too long", [](std::string& b) { PutLE32(b, kL1At, 20); }, "índice"},
        {"L1 too short", [](std::string& b) { PutLE32(b, kL1At, 12); }, "índice"},
        {"M whose 4*M wraps to L1 in 32 bits", [](std::string& b) { PutLE32(b, 68, 0x40000003u); },
         "índice"},
        {"index count differs from M", [](std::string& b) { PutLE32(b, kCountAt, 2); }, "índice"},
        {"index count of one", [](std::string& b) { PutLE32(b, kCountAt, 1); },
         "El índice cuenta 1 pregunta y la materia 3."},
        {"one byte", [](std::string& b) { b.resize(1); },
         "El archivo es demasiado corto (1 byte)."},
        {"L2 too long", [](std::string& b) { PutLE32(b, kL2At, GetLE32(b, kL2At) + 1); },
         "preguntas"},
        {"L2 too short", [](std::string& b) { PutLE32(b, kL2At, GetLE32(b, kL2At) - 1); },
         "preguntas"},
        {"offsets out of order",
         [](std::string& b) {
             // Swaps the second and third offsets, so the third now comes before the second.
             const auto first = GetLE32(b, kFirstEntryAt + 4);
             PutLE32(b, kFirstEntryAt + 4, GetLE32(b, kFirstEntryAt + 8));
             PutLE32(b, kFirstEntryAt + 8, first);
         },
         "orden"},
        {"two equal offsets",
         [](std::string& b) { PutLE32(b, kFirstEntryAt + 8, GetLE32(b, kFirstEntryAt + 4)); },
         "orden"},
        {"offset past the section",
         [](std::string& b) { PutLE32(b, kFirstEntryAt + 8, GetLE32(b, kL2At)); }, "fuera"},
        {"offset in the middle of a question",
         [](std::string& b) { PutLE32(b, kFirstEntryAt + 4, GetLE32(b, kFirstEntryAt + 4) + 3); },
         "pregunta"},
        {"first question not at the start", [](std::string& b) { PutLE32(b, kFirstEntryAt, 2); },
         "fuera de las preguntas"},
        {"name with a slash", [](std::string& b) { SetName(b, "a/b"); }, "carpeta"},
        {"name \"..\"", [](std::string& b) { SetName(b, ".."); }, "carpeta"},
        {"name \".\"", [](std::string& b) { SetName(b, "."); }, "carpeta"},
        {"empty name", [](std::string& b) { SetName(b, ""); }, "nombre"},
        {"63-byte name", [](std::string& b) { std::fill(b.begin() + 5, b.begin() + 68, 'x'); },
         "62"},
        {"name with a control byte", [](std::string& b) { SetName(b, "Hist\toria"); }, "control"},
        {"name of the catalogue", [](std::string& b) { SetName(b, "vexamodat.BIN"); }, "programa"},
        {"name of the users file", [](std::string& b) { SetName(b, "Vexamousers.bin"); },
         "programa"},
        {"line of 1024 characters",
         [](std::string& b) { SetQuestions(b, {Rec4(std::string(1024, 'x'))}); }, "1023"},
        {"three answers",
         [](std::string& b) { SetQuestions(b, {"P\r\na\r\nb\r\nc\r\n=A\r\n\r\n"}); }, "cuatro"},
        {"six answers",
         [](std::string& b) { SetQuestions(b, {"P\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n=A\r\n\r\n"}); },
         "cinco"},
        {"key F", [](std::string& b) { SetQuestions(b, {Rec4("P", 'F')}); }, "letra"},
        {"key E with four answers", [](std::string& b) { SetQuestions(b, {Rec4("P", 'E')}); },
         "respuestas"},
        {"no key line", [](std::string& b) { SetQuestions(b, {"P\r\na\r\nb\r\nc\r\nd\r\n\r\n"}); },
         "solución"},
        {"key line without CR LF at the end",
         [](std::string& b) { SetQuestions(b, {"P\r\na\r\nb\r\nc\r\nd\r\n=A"}); }, "CR LF"},
        {"bare line feed",
         [](std::string& b) { SetQuestions(b, {"P\na\r\nb\r\nc\r\nd\r\ne\r\n=A\r\n\r\n"}); },
         "salto"},
        {"text after the key", [](std::string& b) { SetQuestions(b, {Rec4("P") + "suelto\r\n"}); },
         "después"},
        {"empty question line", [](std::string& b) { SetQuestions(b, {Rec4("")}); }, "vacío"},
        {"no question, some text",
         [](std::string& b) {
             // An empty subject: the index is just its count word at 104, so L2 is at 108.
             SetQuestions(b, {});
             b += "x\r\n";
             // Three bytes are appended and the length word mended, then L2 is set to 3 so the
             // section holds text but no question.
             FixLength(b);
             PutLE32(b, 108, 3);
         },
         "fuera de las preguntas"},
    };
    // Truncated at every section boundary, with the length word as it was and with it
    // mended to the new size (so that the later checks are reached).
    for (std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{100}, kL1At + 4,
                            kCountAt + 4, kL2At, kL2At + 4, kSectionAt + 10}) {
        // The length word is left as it was, so most cuts fail on the length or the minimum size.
        d.push_back({"truncated", [cut](std::string& b) { b.resize(cut); }, ""});
        d.push_back({"truncated, length mended",
                     [cut](std::string& b) {
                         b.resize(cut);
                         // A cut below 4 bytes has no length word to mend.
                         if (cut >= 4)
                             FixLength(b);
                     },
                     ""});
    }
    return d;
}

TEST(MtrFile, RefusesEveryDamagedFileWithItsReasonAndWritesNothing) {
    const std::string good = HandMtr("Historia", kThree);
    for (const auto& damage : Damages()) {
        SCOPED_TRACE(damage.what);
        std::string bytes = good;
        damage.make(bytes);
        // Guards against a damage that leaves the bytes unchanged, which would test the good file
        // instead.
        ASSERT_NE(bytes, good);
        MtrContents out;
        std::string why;
        EXPECT_FALSE(ParseMtr(bytes, out, why));
        EXPECT_NE(why.find(damage.reason), std::string::npos) << why;
        // Reasons must be a single line.
        EXPECT_EQ(why.find('\n'), std::string::npos) << "one line";

        // The same file through the import: refused, the data folder untouched.
        DataFolderFixture data;
        // An existing subject gives the folder real content to compare.
        data.AddSubject("Otra", {Rec4("X")}, {true});
        // The .mtr file sits beside the data folder, not inside it, so writing it does not change
        // the snapshot.
        const auto mtr =
            data.dir.Path().parent_path() / (data.dir.Path().filename().string() + ".mtr");
        WriteBytes(mtr, bytes);
        const auto before = Snapshot(data.dir.Path());
        const ImportOutcome outcome = ImportSubjectFile(data.catalogue, mtr);
        std::filesystem::remove(mtr);
        // Failed gives -1 as the result.
        EXPECT_EQ(outcome.result, -1);
        EXPECT_FALSE(outcome.why.empty());
        // An equal snapshot means no scratch folder, subject folder or catalogue change was left
        // behind.
        EXPECT_EQ(Snapshot(data.dir.Path()), before);
    }
}

TEST(MtrFile, NameChecks) {
    struct Case {
        std::string name;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"Historia", true},
        {"Matemáticas II", true},
        {std::string(62, 'n'), true},
        {std::string(63, 'n'), false},
        {"", false},
        {"/", false},
        {"a/b", false},
        {".", false},
        {"..", false},
        {"...", true},
        {std::string("a\x7f", 2), false},
        {"settings.txt", false},
        {"Settings.TXT", false},
        {"test_tmp.rtf", false},
        {"Vexamodat.bin.dañado", false},
        {".vexamo-import-abc", false},
        {"vexamo", false},
        {"Vexamodat", true},
        {"Vexamo.chm", false},
        {"Vexamo fondo.jpg", false},
        {"Vexamodat.bin.lock", false},
        {"Arte\tmoderno", false},
    };
    // The reader refuses the name with the bank's reason, before anything else is read.
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.name + "\"");
        MtrContents out;
        std::string why;
        // The record's name field holds 63 bytes, but only names up to 62 bytes are accepted.
        EXPECT_EQ(ParseMtr(HandMtr(c.name, kThree), out, why), c.ok) << why;
        if (!c.ok) {
            // The reason must be exactly the bank's reason, not merely contain a phrase.
            EXPECT_EQ(why, SubjectNameProblem(c.name));
        }
    }
}

} // namespace
} // namespace vexamo

/*
 * Checks Catalogue against catalogue files written byte by byte: a 64-byte header of little-endian
 * fields, then 224-byte exam-type records (name, 32 inclusion bytes with one bit per subject, 128
 * one-byte question counts), then 96-byte subject records (name, question count, index file name).
 * The Bank fixture holds a known file and the matching subject folders, and most tests make one
 * change, rebuild the expected bytes by hand and compare them as hex. The tests cover loading,
 * refusing damage, whole-file rewrites, in-place field writes, deleting a subject, rebuilding from
 * the subject folders, and several Catalogue objects or processes sharing one file.
 */
#include "bank/Catalogue.h"

#include "ChildProcesses.h"
#include "TempDir.h"
#include "bank/SubjectFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vexamo {
namespace {
namespace fs = std::filesystem;
using testing::GetLE32;
using testing::Hex;
using testing::PutLE32;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// ---- Fixtures written byte by byte ----

// Header with every reserved byte (0-7, 12-31, 56-63) holding a recognisable value.
std::string Header(int examTypes, int subjects) {
    // Every byte starts as 0xA0 plus its position, and the fields below overwrite their own bytes.
    // Whatever keeps that pattern is reserved, so a writer that zeroes or moves reserved bytes
    // shows up in the hex comparison.
    std::string h(64, '\0');
    for (int i = 0; i < 64; ++i)
        h[i] = static_cast<char>(0xA0 + i);
    // The field at 8 gives where the subject block starts. At 44 that block is the subject count
    // (44), subject offset (48) and subject record size (52).
    PutLE32(h, 8, 44);
    PutLE32(h, 32, static_cast<std::uint32_t>(examTypes));
    PutLE32(h, 36, 64);
    PutLE32(h, 40, 224);
    PutLE32(h, 44, static_cast<std::uint32_t>(subjects));
    // Subject records follow the exam-type records; with two exam types they start at 64 + 448 =
    // 512.
    PutLE32(h, 48, static_cast<std::uint32_t>(64 + 224 * examTypes));
    PutLE32(h, 52, 96);
    return h;
}

// A length byte followed by the name fills the first 64 bytes. `included` and `counts` are padded
// with zeros or cut to 32 and 128 bytes, so a short argument such as "\x07" sets only the first
// inclusion byte.
std::string ExamBytes(std::string_view name, std::string included = std::string(32, '\0'),
                      std::string counts = std::string(128, '\0')) {
    std::string r(64, '\0');
    r[0] = static_cast<char>(name.size());
    r.replace(1, name.size(), name);
    included.resize(32, '\0');
    counts.resize(128, '\0');
    return r + included + counts;
}

// A subject record; `indexTail` lands in the indexName field after "Off_Materia.bin\0",
// the way a careless writer may have left it.
std::string SubjectBytes(std::string_view name, std::uint32_t count,
                         std::string_view indexTail = "") {
    // Layout: the name with its length byte in 0-63, the question count at 64, the index name
    // length (15) at 68, "Off_Materia.bin" in 69-83, and byte 84 left zero before the tail at 85.
    std::string r(96, '\0');
    r[0] = static_cast<char>(name.size());
    r.replace(1, name.size(), name);
    PutLE32(r, 64, count);
    r[68] = 15;
    r.replace(69, 15, "Off_Materia.bin");
    r.replace(85, indexTail.size(), indexTail);
    return r;
}

// Byte i is (i*37 + seed) & 0xFF, for example 3, 40, 77 for seed 3. Both bit values turn up in
// every byte position, so a shift that drops or repeats a bit changes the result.
std::string Patterned(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 37 + seed) & 0xFF);
    return s;
}

// Keeps only the permission bits. Callers dereference the result, so the file must exist.
std::optional<unsigned> FileModeOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 0777u;
}

// Counts the entries directly in `dir`, folders included, without descending into them.
std::size_t FilesIn(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Two exam types, three subjects ("Geografía" in Windows-1252 among them), each with a
// folder holding its two files.
struct Bank {
    TempDir dir;
    // Points at the temporary folder but holds nothing until a test calls LoadCatalogue or
    // LoadOrCreate.
    Catalogue cat{dir.Path()};
    std::string bytes;

    Bank() {
        std::string inc0(32, '\0');
        inc0[0] = 0x05; // subjects 0 and 2
        std::string cnt0(128, '\0');
        cnt0[0] = 10;
        cnt0[1] = 7; // kept while subject 1 is excluded
        cnt0[2] = 20;
        std::string inc1(32, '\0');
        // Repaso includes only subject 1 (bit 1), with a count of 3.
        inc1[0] = 0x02;
        std::string cnt1(128, '\0');
        cnt1[1] = 3;
        // 64 + 2*224 = 512 bytes precede the subjects, whose records start at 512, 608 and 704;
        // the file is 800 bytes.
        bytes = Header(2, 3) + ExamBytes("Oposiciones", inc0, cnt0) +
                ExamBytes("Repaso", inc1, cnt1) + SubjectBytes("Historia", 12) +
                SubjectBytes("Geograf\xED"
                             "a",
                             4) +
                SubjectBytes("Arte", 0);
        WriteBytes(dir / "Vexamodat.bin", bytes);
        // Folder names are written as UTF-8 source literals, which is how the catalogue's
        // Windows-1252 names appear on disk.
        for (const char* name : {"Historia", "Geografía", "Arte"}) {
            fs::create_directory(dir / name);
            // Four zero bytes: an index whose leading 32-bit entry count is 0.
            WriteBytes(dir / name / "Off_Materia.bin", std::string(4, '\0'));
            WriteBytes(dir / name / (std::string(name) + ".txt"), "");
        }
    }
    std::string File() const { return ReadBytes(dir / "Vexamodat.bin"); }
    // Writes the fixture with the 32-bit field at `at` set to `value`; returns those bytes.
    std::string WriteWithField(std::uint32_t at, std::uint32_t value) {
        // Works from the fixture's original bytes, so earlier calls leave no trace in the result.
        std::string file = bytes;
        PutLE32(file, at, value);
        WriteBytes(dir / "Vexamodat.bin", file);
        return file;
    }
};

// ---- Loading ----

TEST(CatalogueLoad, ReadsHandBuiltFile) {
    Bank b;
    // The hand-built file must load as a whole: names, the inclusion bits, the count kept for
    // excluded subject 1, the index name and the header bytes.
    ASSERT_TRUE(b.cat.LoadCatalogue()) << b.cat.ErrorString();
    ASSERT_EQ(b.cat.ExamTypeCount(), 2);
    ASSERT_EQ(b.cat.SubjectCount(), 3);
    EXPECT_EQ(b.cat.examTypes[0].Name(), "Oposiciones");
    EXPECT_EQ(b.cat.examTypes[1].Name(), "Repaso");
    EXPECT_EQ(b.cat.subjectNames, (std::vector<std::string>{"Historia",
                                                            "Geograf\xED"
                                                            "a",
                                                            "Arte"}));
    EXPECT_EQ(b.cat.subjects[0].QuestionCount(), 12u);
    EXPECT_EQ(b.cat.subjects[1].IndexName(), "Off_Materia.bin");
    EXPECT_TRUE(b.cat.examTypes[0].IsIncluded(0));
    EXPECT_FALSE(b.cat.examTypes[0].IsIncluded(1));
    EXPECT_TRUE(b.cat.examTypes[0].IsIncluded(2));
    EXPECT_EQ(b.cat.examTypes[0].QuestionsFor(1), 7);
    EXPECT_EQ(b.cat.FindSubject("Geograf\xED"
                                "a"),
              1);
    EXPECT_EQ(b.cat.FindSubject("Geografía"), -1); // UTF-8 is not the record's text
    // The loaded header is kept byte for byte, reserved bytes included, for later writes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.cat.header.data()), 64),
              b.bytes.substr(0, 64));
    // The folder of a Windows-1252 name reads as UTF-8 on disk.
    EXPECT_EQ(b.cat.SubjectFolder(1), b.dir / "Geografía");
    EXPECT_EQ(b.cat.QuestionFile(1), b.dir / "Geografía" / "Geografía.txt");
    EXPECT_EQ(b.cat.IndexFile(1), b.dir / "Geografía" / "Off_Materia.bin");
    // A subject number past the end gives an empty path rather than a folder.
    EXPECT_TRUE(b.cat.SubjectFolder(3).empty());
}

// One way of spoiling a sound file: `what` names the case in the trace, and `apply` alters the
// bytes.
struct Damage {
    const char* what;
    void (*apply)(std::string&);
};

// 64 + 448 is the first subject record, each further record is 96 bytes on, and +1 skips a
// record's length byte.
const Damage kDamages[] = {
    {"examTypeCount 0", [](std::string& f) { PutLE32(f, 32, 0); }},
    {"examTypeCount negative", [](std::string& f) { PutLE32(f, 32, 0xFFFFFFFFu); }},
    {"examTypeCount huge", [](std::string& f) { PutLE32(f, 32, 0x7FFFFFFFu); }},
    {"examTypeCount larger than the file", [](std::string& f) { PutLE32(f, 32, 4); }},
    {"subjectCount 129", [](std::string& f) { PutLE32(f, 44, 129); }},
    {"subjectCount negative", [](std::string& f) { PutLE32(f, 44, 0x80000000u); }},
    {"subjectCount beyond the file", [](std::string& f) { PutLE32(f, 44, 4); }},
    {"examTypeOffset", [](std::string& f) { PutLE32(f, 36, 60); }},
    {"examTypeSize", [](std::string& f) { PutLE32(f, 40, 200); }},
    {"subjectOffset", [](std::string& f) { PutLE32(f, 48, 64 + 224); }},
    {"subjectOffset huge", [](std::string& f) { PutLE32(f, 48, 0x7FFFFFF0u); }},
    {"subjectSize", [](std::string& f) { PutLE32(f, 52, 0x7FFFFFFFu); }},
    {"subjectBlockPosition", [](std::string& f) { PutLE32(f, 8, 0x40000000u); }},
    {"truncated record", [](std::string& f) { f.resize(f.size() - 1); }},
    {"shorter than a header", [](std::string& f) { f.resize(63); }},
    {"empty file", [](std::string& f) { f.clear(); }},
    {"subject named ..",
     [](std::string& f) { f.replace(64 + 448 + 96 + 1, 9, "..\0\0\0\0\0\0\0", 9); }},
    {"subject name with /", [](std::string& f) { f[64 + 448 + 96 + 3] = '/'; }},
    {"empty subject name", [](std::string& f) { f[64 + 448 + 1] = '\0'; }},
    {"subject name filling its field",
     [](std::string& f) { f.replace(64 + 448 + 1, 63, 63, 'x'); }},
};

TEST(CatalogueLoad, DamagedFilesAreRefusedWithAMessage) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        Bank b;
        // The sound file is loaded first, so the failed load must also drop what the earlier load
        // held, as the counts checked below show.
        ASSERT_TRUE(b.cat.LoadCatalogue());
        std::string file = b.bytes;
        d.apply(file);
        WriteBytes(b.dir / "Vexamodat.bin", file);
        EXPECT_FALSE(b.cat.LoadCatalogue());
        EXPECT_EQ(b.cat.ErrorString().rfind("\nEl archivo del catálogo", 0), 0u)
            << b.cat.ErrorString();
        EXPECT_EQ(b.cat.ExamTypeCount(), 0);
        EXPECT_EQ(b.cat.SubjectCount(), 0);
        EXPECT_TRUE(b.cat.subjectNames.empty());
        EXPECT_EQ(ReadBytes(b.dir / "Vexamodat.bin"), file); // reading never writes
    }
}

// LoadCatalogue only reads: a missing file is an error and is not created.
TEST(CatalogueLoad, MissingFileFails) {
    TempDir dir;
    Catalogue cat(dir.Path());
    EXPECT_FALSE(cat.LoadCatalogue());
    EXPECT_EQ(cat.ErrorString().rfind("\nNo se puede abrir", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "Vexamodat.bin"));
}

TEST(CatalogueLoad, LoadOrCreateWritesOneDefaultExamType) {
    TempDir dir;
    Catalogue cat(dir.Path());
    ASSERT_TRUE(cat.LoadOrCreate()) << cat.ErrorString();
    // A created catalogue has zero reserved bytes, one exam type whose record ends at 288 and no
    // subjects, so the subject offset is 288.
    std::string expected(64, '\0');
    PutLE32(expected, 8, 44);
    PutLE32(expected, 32, 1);
    PutLE32(expected, 36, 64);
    PutLE32(expected, 40, 224);
    PutLE32(expected, 48, 288);
    PutLE32(expected, 52, 96);
    expected += ExamBytes("Examen general");
    EXPECT_EQ(Hex(ReadBytes(dir / "Vexamodat.bin")), Hex(expected));
    // The created file is readable and writable by its owner only.
    EXPECT_EQ(*FileModeOf(dir / "Vexamodat.bin"), 0600);
    EXPECT_EQ(cat.ExamTypeCount(), 1);
    EXPECT_EQ(cat.examTypes[0].Name(), kDefaultExamTypeName);
    EXPECT_EQ(cat.SubjectCount(), 0);
    EXPECT_FALSE(cat.Damaged());
    // An existing sound catalogue is only loaded.
    Bank b;
    ASSERT_TRUE(b.cat.LoadOrCreate());
    EXPECT_EQ(b.File(), b.bytes);
    EXPECT_EQ(b.cat.SubjectCount(), 3);
}

// A damaged catalogue is never replaced by an empty one: the user would think the questions
// gone. Nor is one that exists but cannot be read.
TEST(CatalogueLoad, LoadOrCreateLeavesAnExistingFileAlone) {
    Bank b;
    // An exam-type count of 0 makes the file damaged.
    const std::string damaged = b.WriteWithField(32, 0);
    EXPECT_FALSE(b.cat.LoadOrCreate());
    EXPECT_TRUE(b.cat.Damaged());
    EXPECT_EQ(
        b.cat.ErrorString().rfind("\nEl archivo del catálogo \"Vexamodat.bin\" está dañado", 0),
        0u);
    EXPECT_EQ(b.File(), damaged);
    EXPECT_EQ(b.cat.ExamTypeCount(), 0);

    fs::remove(b.dir / "Vexamodat.bin");
    fs::create_directory(b.dir / "Vexamodat.bin"); // exists, cannot be read as a file
    EXPECT_FALSE(b.cat.LoadOrCreate());
    // A path that exists but cannot be read as a file is a failure without being damaged, so
    // Damaged() tells the two apart.
    EXPECT_FALSE(b.cat.Damaged());
    EXPECT_TRUE(fs::is_directory(b.dir / "Vexamodat.bin"));
}

TEST(CatalogueLoad, NothingIsWrittenFromAFailedLoad) {
    Bank b;
    // A subject count of 200 is past 128, so the load fails and every change below must be refused
    // without writing.
    const std::string damaged = b.WriteWithField(44, 200);
    ASSERT_FALSE(b.cat.LoadCatalogue());
    EXPECT_FALSE(b.cat.AddExamType("Otro"));
    EXPECT_EQ(b.cat.ErrorString(), "\nEl catálogo no está cargado.");
    EXPECT_FALSE(b.cat.AddSubject("Otra", 0));
    EXPECT_FALSE(b.cat.AppendSubjectRecord(SubjectRecord::Make("Otra")));
    EXPECT_FALSE(b.cat.DeleteExamType(0));
    EXPECT_FALSE(b.cat.DeleteSubject(0));
    EXPECT_FALSE(b.cat.RenameSubject(0, "Otra"));
    EXPECT_FALSE(b.cat.SetSubjectInExam(1, 0, 0));
    EXPECT_EQ(ReadBytes(b.dir / "Vexamodat.bin"), damaged);
    // Even the folder AddSubject would create is not made.
    EXPECT_FALSE(fs::exists(b.dir / "Otra"));
}

// ---- Whole-file rewrites ----

TEST(CatalogueRewrite, AddExamTypeAppendsAndKeepsReservedBytes) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    // A second name for the old file shows that it is replaced, not written over.
    ASSERT_EQ(::link((b.dir / "Vexamodat.bin").c_str(), (b.dir / "old-link").c_str()), 0);
    ASSERT_TRUE(b.cat.AddExamType("Nuevo \xC1mbito")) << b.cat.ErrorString();

    // The count goes to 3, the subject offset moves 224 bytes to 736, and the new record is
    // inserted at 512, ahead of the unchanged subject records.
    std::string expected = b.bytes;
    PutLE32(expected, 32, 3);
    PutLE32(expected, 48, 64 + 3 * 224);
    expected.insert(64 + 2 * 224, ExamBytes("Nuevo \xC1mbito"));
    EXPECT_EQ(Hex(b.File()), Hex(expected));
    // The second name still shows the old bytes, so the new content went into a different file
    // that took the catalogue's name.
    EXPECT_EQ(ReadBytes(b.dir / "old-link"), b.bytes);
    EXPECT_EQ(*FileModeOf(b.dir / "Vexamodat.bin"), 0600);
    // Catalogue, its lock file, link, three folders: no temporary left.
    EXPECT_EQ(FilesIn(b.dir.Path()), 6u);
    ASSERT_EQ(b.cat.ExamTypeCount(), 3);
    EXPECT_EQ(b.cat.examTypes[2].Name(), "Nuevo \xC1mbito");
}

TEST(CatalogueRewrite, DeleteExamTypeInTheMiddle) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    ASSERT_TRUE(b.cat.AddExamType("Tercero"));
    const std::string three = b.File();
    ASSERT_TRUE(b.cat.DeleteExamType(1));
    std::string expected = three;
    expected.erase(64 + 224, 224);
    PutLE32(expected, 32, 2);
    PutLE32(expected, 48, 64 + 2 * 224);
    EXPECT_EQ(Hex(b.File()), Hex(expected));
    // Deleting one exam type moves the subject records back by exactly one exam-type record.
    EXPECT_EQ(GetLE32(three, 48) - GetLE32(b.File(), 48), 224u);
    ASSERT_EQ(b.cat.ExamTypeCount(), 2);
    EXPECT_EQ(b.cat.examTypes[0].Name(), "Oposiciones");
    EXPECT_EQ(b.cat.examTypes[1].Name(), "Tercero");
    EXPECT_EQ(*FileModeOf(b.dir / "Vexamodat.bin"), 0600);
}

TEST(CatalogueRewrite, LastExamTypeAndBadNumbersAreRefused) {
    TempDir dir;
    Catalogue cat(dir.Path());
    ASSERT_TRUE(cat.LoadOrCreate());
    const std::string before = ReadBytes(dir / "Vexamodat.bin");
    // The only exam type cannot go, and neither can numbers 1 and -1, which name none.
    EXPECT_FALSE(cat.DeleteExamType(0));
    EXPECT_FALSE(cat.DeleteExamType(1));
    EXPECT_FALSE(cat.DeleteExamType(-1));
    EXPECT_FALSE(cat.AddExamType(""));
    // A 63-character name does not fit beside the length byte in the 64-byte field; 62 is accepted
    // below.
    EXPECT_FALSE(cat.AddExamType(std::string(63, 'x')));
    EXPECT_FALSE(cat.ErrorString().empty());
    EXPECT_EQ(ReadBytes(dir / "Vexamodat.bin"), before);
    EXPECT_EQ(cat.ExamTypeCount(), 1);
    ASSERT_TRUE(cat.AddExamType(std::string(62, 'x'))); // the longest name that fits
    EXPECT_EQ(cat.examTypes[1].Name(), std::string(62, 'x'));
}

// ---- Inclusion of subjects in exam types ----

TEST(CatalogueExam, ExcludeThenIncludeBringsBackTheFormerCount) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    // Exam type 0's inclusion bytes start at rec + 64 = 128 and its count bytes at rec + 96 = 160.
    const std::size_t rec = 64; // exam type 0
    // A value of -1 excludes subject 2 from exam type 0, clearing bit 2 of 0x05 and leaving 0x01.
    ASSERT_TRUE(b.cat.SetSubjectInExam(-1, 2, 0));
    std::string expected = b.bytes;
    expected[rec + 64] = 0x01; // bit 2 cleared
    EXPECT_EQ(Hex(b.File()), Hex(expected));
    EXPECT_FALSE(b.cat.examTypes[0].IsIncluded(2));
    EXPECT_EQ(b.cat.examTypes[0].QuestionsFor(2), 20); // count byte left as it was

    // Including with the kept count sets the bit again and rewrites the same count, giving back
    // the original file.
    ASSERT_TRUE(b.cat.SetSubjectInExam(b.cat.examTypes[0].QuestionsFor(2), 2, 0));
    EXPECT_EQ(b.File(), b.bytes);
    EXPECT_TRUE(b.cat.examTypes[0].IsIncluded(2));

    // Subject 1 was excluded with 7 kept: including it with that count sets only the bit.
    ASSERT_TRUE(b.cat.SetSubjectInExam(b.cat.examTypes[0].QuestionsFor(1), 1, 0));
    expected = b.bytes;
    // 0x05 with bit 1 added is 0x07.
    expected[rec + 64] = 0x07;
    EXPECT_EQ(Hex(b.File()), Hex(expected));
    EXPECT_EQ(b.cat.examTypes[0].QuestionsFor(1), 7);
}

TEST(CatalogueExam, CountsAreStoredInOneByte) {
    const struct {
        int value;
        std::uint8_t stored;
    } cases[] = {{0, 0}, {1, 1}, {255, 255}, {256, 255}, {300, 255}, {9998, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Bank b;
        ASSERT_TRUE(b.cat.LoadCatalogue());
        ASSERT_TRUE(b.cat.SetSubjectInExam(c.value, 2, 1));
        std::string expected = b.bytes;
        // Exam type 1 starts at 288. Its inclusion byte at 352 goes from 0x02 to 0x06 as subject 2
        // joins, and its count for subject 2 is at 288 + 96 + 2 = 386.
        expected[64 + 224 + 64] = 0x06;
        expected[64 + 224 + 96 + 2] = static_cast<char>(c.stored);
        EXPECT_EQ(Hex(b.File()), Hex(expected));
        EXPECT_EQ(b.cat.examTypes[1].QuestionsFor(2), c.stored);
    }
}

TEST(CatalogueExam, ValuesFrom9999AreIgnoredWithoutTouchingTheFile) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    fs::remove(b.dir / "Vexamodat.bin"); // any attempt to write would now fail
    const auto before = b.cat.examTypes[0].bytes;
    for (int value : {9999, 10000, 1 << 30}) {
        // These values report success but change neither the loaded copy nor the file.
        EXPECT_TRUE(b.cat.SetSubjectInExam(value, 1, 0));
        EXPECT_EQ(b.cat.examTypes[0].bytes, before);
    }
    EXPECT_FALSE(fs::exists(b.dir / "Vexamodat.bin"));
    // A real change does try the file, fails, and leaves the copy as it was.
    EXPECT_FALSE(b.cat.SetSubjectInExam(5, 1, 0));
    EXPECT_EQ(b.cat.examTypes[0].bytes, before);
    EXPECT_FALSE(fs::exists(b.dir / "Vexamodat.bin"));
}

TEST(CatalogueExam, BadArgumentsChangeNothing) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    // Arguments are the value, the subject number and the exam-type number, in that order.
    EXPECT_FALSE(b.cat.SetSubjectInExam(3, 3, 0)); // no subject 3
    EXPECT_FALSE(b.cat.SetSubjectInExam(3, -1, 0));
    EXPECT_FALSE(b.cat.SetSubjectInExam(3, 0, 2)); // no exam type 2
    // -1 excludes, but -2 is no value at all and is refused.
    EXPECT_FALSE(b.cat.SetSubjectInExam(-2, 0, 0));
    EXPECT_EQ(b.File(), b.bytes);
}

// ---- Subjects ----

TEST(CatalogueSubject, AddSubjectCreatesFolderFilesAndRecord) {
    Bank b;
    // Garbage in exam type 1's count byte for subject 3 shows which exam type is set to 0.
    b.bytes[64 + 96 + 3] = 9;
    // Garbage is also placed in exam type 0 for subject 3; only exam type 1's byte is expected to
    // become 0 below.
    b.bytes[64 + 224 + 96 + 3] = 9;
    WriteBytes(b.dir / "Vexamodat.bin", b.bytes);
    ASSERT_TRUE(b.cat.LoadCatalogue());
    ASSERT_TRUE(b.cat.AddSubject("Matem\xE1ticas", 1)) << b.cat.ErrorString();

    std::string expected = b.bytes;
    PutLE32(expected, 44, 4);
    expected[64 + 224 + 96 + 3] = 0;
    // The new record holds count 0 and the default index name, in Windows-1252.
    expected += SubjectBytes("Matem\xE1ticas", 0);
    EXPECT_EQ(Hex(b.File()), Hex(expected));
    EXPECT_EQ(*FileModeOf(b.dir / "Vexamodat.bin"), 0600);

    const fs::path folder = b.dir / "Matemáticas";
    ASSERT_TRUE(fs::is_directory(folder));
    // The new folder gets an index with no entries and an empty question file, and nothing else.
    EXPECT_EQ(ReadBytes(folder / "Off_Materia.bin"), std::string(4, '\0'));
    EXPECT_EQ(ReadBytes(folder / "Matemáticas.txt"), "");
    EXPECT_EQ(FilesIn(folder), 2u);
    ASSERT_EQ(b.cat.SubjectCount(), 4);
    EXPECT_EQ(b.cat.subjectNames[3], "Matem\xE1ticas");
    for (const auto& e : b.cat.examTypes)
        EXPECT_FALSE(e.IsIncluded(3));
}

TEST(CatalogueSubject, AddSubjectRefusals) {
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"empty", ""},
        {"63 characters", std::string(63, 'a')},
        {"name in use", "Historia"},
        {"folder already there", "Suelta"},
        {"slash", "a/b"},
        {"dot dot", ".."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bank b;
        // A folder that is not a subject, with a file in it, so that AddSubject("Suelta") must
        // refuse rather than take over or empty it.
        fs::create_directory(b.dir / "Suelta");
        WriteBytes(b.dir / "Suelta" / "nota", "x");
        ASSERT_TRUE(b.cat.LoadCatalogue());
        EXPECT_FALSE(b.cat.AddSubject(c.name, 0));
        EXPECT_FALSE(b.cat.ErrorString().empty());
        EXPECT_EQ(b.File(), b.bytes);
        EXPECT_EQ(b.cat.SubjectCount(), 3);
        // The catalogue and four folders, beside the lock file where the refusal was decided
        // under the lock.
        const bool locked = fs::exists(b.dir / (std::string(kCatalogueFileName) + ".lock"));
        EXPECT_EQ(FilesIn(b.dir.Path()), locked ? 6u : 5u);
        EXPECT_EQ(ReadBytes(b.dir / "Suelta" / "nota"), "x");
    }
}

std::string FullCatalogue(int subjects) {
    std::string f = Header(1, subjects) + ExamBytes("Todo");
    for (int i = 0; i < subjects; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%03d", i);
        f += SubjectBytes(name, static_cast<std::uint32_t>(i), "\xEE\xEE");
    }
    return f;
}

TEST(CatalogueSubject, A129thSubjectIsRefused) {
    TempDir dir;
    WriteBytes(dir / "Vexamodat.bin", FullCatalogue(128));
    Catalogue cat(dir.Path());
    ASSERT_TRUE(cat.LoadCatalogue()) << cat.ErrorString();
    // 128 subjects is the most: neither the folder nor the record is added.
    EXPECT_FALSE(cat.AddSubject("Otra", 0));
    EXPECT_FALSE(fs::exists(dir / "Otra"));
    EXPECT_FALSE(cat.AppendSubjectRecord(SubjectRecord::Make("Otra")));
    EXPECT_EQ(ReadBytes(dir / "Vexamodat.bin"), FullCatalogue(128));
    EXPECT_EQ(cat.SubjectCount(), 128);
}

TEST(CatalogueSubject, RenameMovesFolderAndQuestionFile) {
    Bank b;
    // One question in the question file and an index with one entry whose top bit is set; the
    // rename must carry both over untouched.
    WriteBytes(b.dir / "Geografía" / "Geografía.txt", "P\r\na\r\nb\r\nc\r\nd\r\n=a\r\n\r\n");
    WriteBytes(b.dir / "Geografía" / "Off_Materia.bin", std::string("\1\0\0\0\0\0\0\x80", 8));
    ASSERT_TRUE(b.cat.LoadCatalogue());
    ASSERT_TRUE(b.cat.RenameSubject(1, "Geograf\xED"
                                       "a f\xEDsica"))
        << b.cat.ErrorString();

    std::string expected = b.bytes;
    // Only the 64-byte name field changes; the count of 4 and the index name stay as they were.
    expected.replace(64 + 448 + 96, 64,
                     SubjectBytes("Geograf\xED"
                                  "a f\xEDsica",
                                  0)
                         .substr(0, 64));
    EXPECT_EQ(Hex(b.File()), Hex(expected));
    const fs::path folder = b.dir / "Geografía física";
    EXPECT_FALSE(fs::exists(b.dir / "Geografía"));
    EXPECT_EQ(ReadBytes(folder / "Geografía física.txt"), "P\r\na\r\nb\r\nc\r\nd\r\n=a\r\n\r\n");
    EXPECT_EQ(ReadBytes(folder / "Off_Materia.bin"), std::string("\1\0\0\0\0\0\0\x80", 8));
    EXPECT_EQ(FilesIn(folder), 2u);
    EXPECT_EQ(b.cat.subjectNames[1], "Geograf\xED"
                                     "a f\xEDsica");
    // The loaded count comes from the record, whose count field the rename leaves as it was.
    EXPECT_EQ(b.cat.subjects[1].QuestionCount(), 4u);
}

TEST(CatalogueSubject, RenameToTheSameNameWritesTheRecordBack) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    // Renaming to the same name succeeds, rewrites identical bytes and leaves the folder in place.
    ASSERT_TRUE(b.cat.RenameSubject(0, "Historia"));
    EXPECT_EQ(b.File(), b.bytes);
    EXPECT_TRUE(fs::exists(b.dir / "Historia" / "Historia.txt"));
}

TEST(CatalogueSubject, RenameRefusalsLeaveFoldersAndRecord) {
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"name of another subject", "Arte"},
        {"folder of that name exists", "Suelta"},
        {"too long", std::string(63, 'r')},
        {"empty", ""},
        {"slash", "x/y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bank b;
        fs::create_directory(b.dir / "Suelta"); // an empty folder rename(2) would replace
        ASSERT_TRUE(b.cat.LoadCatalogue());
        EXPECT_FALSE(b.cat.RenameSubject(0, c.name));
        EXPECT_FALSE(b.cat.ErrorString().empty());
        EXPECT_EQ(b.File(), b.bytes);
        EXPECT_TRUE(fs::exists(b.dir / "Historia" / "Historia.txt"));
        EXPECT_TRUE(fs::exists(b.dir / "Arte" / "Arte.txt"));
        EXPECT_TRUE(fs::is_directory(b.dir / "Suelta"));
        EXPECT_EQ(b.cat.subjectNames[0], "Historia");
    }
}

// ---- Question counts ----

TEST(CatalogueCount, SetQuestionCountWritesOnlyThatField) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    ASSERT_TRUE(b.cat.SetQuestionCount(2, 0x01020304));
    std::string expected = b.bytes;
    // Subject 2's count is at 512 + 2*96 + 64 = 768.
    PutLE32(expected, 64 + 448 + 2 * 96 + 64, 0x01020304);
    EXPECT_EQ(Hex(b.File()), Hex(expected));
    EXPECT_EQ(b.cat.subjects[2].QuestionCount(), 0u); // the caller reloads
    ASSERT_TRUE(b.cat.LoadCatalogue());
    EXPECT_EQ(b.cat.subjects[2].QuestionCount(), 0x01020304u);
}

TEST(CatalogueCount, SameCountDoesNotOpenTheFile) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    fs::remove(b.dir / "Vexamodat.bin");
    EXPECT_TRUE(b.cat.SetQuestionCount(0, 12));
    EXPECT_FALSE(fs::exists(b.dir / "Vexamodat.bin"));
    EXPECT_FALSE(b.cat.SetQuestionCount(0, 13)); // a different count needs the file
    // WriteQuestionCount does not compare with the loaded count: it goes to the file even for the
    // same value, so it fails here.
    EXPECT_FALSE(b.cat.WriteQuestionCount(0, 12));
    EXPECT_FALSE(fs::exists(b.dir / "Vexamodat.bin"));
}

// WriteQuestionCount finds the header, subject block and record size in the file as it is now,
// refusing any value that does not fit the file, rather than trusting what was loaded.
TEST(CatalogueCount, LocatesTheRecordThroughTheFileAndChecksWhatItReads) {
    const struct {
        const char* what;
        std::uint32_t at;
        std::uint32_t value;
    } cases[] = {
        {"block position past the header", 8, 60},
        {"block position negative", 8, 0xFFFFFFFCu},
        {"block position huge", 8, 0x7FFFFFFFu},
        {"subject offset past the end", 48, 0x7FFFFF00u},
        {"subject offset negative", 48, 0x80000000u},
        {"record size too small", 52, 4},
        {"record size huge", 52, 0x40000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bank b;
        ASSERT_TRUE(b.cat.LoadCatalogue());
        const std::string damaged = b.WriteWithField(c.at, c.value); // damaged after the load
        // The field was damaged after the load, so only reading it again can catch it.
        EXPECT_FALSE(b.cat.WriteQuestionCount(2, 99));
        EXPECT_EQ(b.cat.ErrorString().rfind("\nEl archivo del catálogo", 0), 0u);
        EXPECT_EQ(ReadBytes(b.dir / "Vexamodat.bin"), damaged);
    }
    {
        // A catalogue that no longer holds the subject, however it came to lose it.
        Bank b;
        ASSERT_TRUE(b.cat.LoadCatalogue());
        // With the count at 2, subject 2 is beyond the file's subjects.
        const std::string shorter = b.WriteWithField(44, 2);
        EXPECT_FALSE(b.cat.WriteQuestionCount(2, 99));
        EXPECT_EQ(
            b.cat.ErrorString(),
            "\nLa materia ya no está en el catálogo: lo ha cambiado otra sesión del programa.");
        EXPECT_EQ(ReadBytes(b.dir / "Vexamodat.bin"), shorter);
    }
    // A file that still follows its own header is written where that header says.
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    std::string moved = b.bytes;
    PutLE32(moved, 8, 20); // block at 20: count at 20, offset at 24, size at 28
    PutLE32(moved, 20, 3);
    PutLE32(moved, 24, 64 + 448);
    PutLE32(moved, 28, 96);
    WriteBytes(b.dir / "Vexamodat.bin", moved);
    // The record is found through the moved block: offset 512 and size 96 put subject 1's count at
    // 512 + 96 + 64 = 672.
    ASSERT_TRUE(b.cat.WriteQuestionCount(1, 77));
    PutLE32(moved, 64 + 448 + 96 + 64, 77);
    EXPECT_EQ(Hex(ReadBytes(b.dir / "Vexamodat.bin")), Hex(moved));
}

TEST(CatalogueCount, InPlaceWritesRefuseAShortenedFile) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    // Only the header and exam type 0 remain, so exam type 1 and all subject records are gone from
    // the file.
    const std::string cut = b.bytes.substr(0, 64 + 224);
    WriteBytes(b.dir / "Vexamodat.bin", cut);
    EXPECT_FALSE(b.cat.SetSubjectInExam(3, 0, 1)); // exam type 1 is no longer in the file
    EXPECT_FALSE(b.cat.RenameSubject(2, "Arte moderno"));
    EXPECT_EQ(ReadBytes(b.dir / "Vexamodat.bin"), cut);
    EXPECT_TRUE(fs::exists(b.dir / "Arte" / "Arte.txt")); // folder renamed back
    EXPECT_FALSE(fs::exists(b.dir / "Arte moderno"));
}

TEST(CatalogueCount, AppendSubjectRecordAddsItAtTheEnd) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    // An appended record goes to the end and counts toward the 128, but it is included in no exam
    // type.
    SubjectRecord r = SubjectRecord::Make("Importada", 42);
    ASSERT_TRUE(b.cat.AppendSubjectRecord(r));
    std::string expected = b.bytes;
    PutLE32(expected, 44, 4);
    expected += SubjectBytes("Importada", 42);
    EXPECT_EQ(Hex(b.File()), Hex(expected));
    ASSERT_TRUE(b.cat.LoadCatalogue());
    EXPECT_EQ(b.cat.subjectNames[3], "Importada");
    EXPECT_EQ(b.cat.subjects[3].QuestionCount(), 42u);
    EXPECT_FALSE(b.cat.examTypes[0].IsIncluded(3));
}

// ---- Deleting a subject ----

TEST(CatalogueDelete, RemoveSubjectShiftsBitsAcrossBytes) {
    ExamTypeRecord r;
    r.bytes[64] = 0xAD; // 1010 1101
    r.bytes[65] = 0x01;
    // Byte 31 has bit 0 set, so it must move into bit 7 of byte 30 while byte 31 itself stays.
    r.bytes[64 + 31] = 0x81;
    r.bytes[64 + 30] = 0x00;
    r.RemoveSubject(3);
    // Bits 0-2 stay (101), bits 4-7 move to 3-6 (1010), bit 7 is bit 0 of byte 1.
    EXPECT_EQ(r.bytes[64], 0xD5);
    EXPECT_EQ(r.bytes[65], 0x00);
    EXPECT_EQ(r.bytes[64 + 30], 0x80); // took bit 0 of byte 31
    EXPECT_EQ(r.bytes[64 + 31], 0x81); // byte 31 stays
}

// The shift written bit by bit: bits 0..k-1 stay, bit i takes bit i+1 up to bit 247,
// byte 31 stays; counts 0..k-1 stay, count i takes count i+1 up to 126, count 127 stays.
std::string ShiftedExam(const std::string& rec, int k) {
    // Reads bit i of the inclusion bytes, low bit first within each byte.
    auto bit = [&](int i) { return (static_cast<unsigned char>(rec[64 + i / 8]) >> (i % 8)) & 1; };
    std::string out = rec;
    // Only bits 0-247 are written, so byte 31 keeps all eight of its bits; bit 247 takes bit 248
    // from byte 31.
    for (int i = 0; i < 248; ++i) {
        const int v = i < k ? bit(i) : bit(i + 1);
        auto& byte = out[64 + i / 8];
        byte = static_cast<char>((static_cast<unsigned char>(byte) & ~(1u << (i % 8))) |
                                 (v << (i % 8)));
    }
    // Count 127 is not written, so it keeps its old value.
    for (int i = k; i < 127; ++i)
        out[96 + i] = rec[96 + i + 1];
    return out;
}

TEST(CatalogueDelete, DeleteSubjectShiftsEveryExamTypeAndCleansLaterRecords) {
    // The values put the deleted bit at the start of a byte (0, 8), at its end (7), inside it (5,
    // 63, 100), and at the last two subjects.
    for (int k : {0, 5, 7, 8, 63, 100, 126, 127}) {
        SCOPED_TRACE(k);
        TempDir dir;
        const std::string exam0 = ExamBytes("Uno", Patterned(32, 3), Patterned(128, 11));
        const std::string exam1 = ExamBytes("Dos", Patterned(32, 200), Patterned(128, 90));
        // 128 records fill the catalogue, so every later record shifts and the last inclusion bit
        // and count are used.
        std::string file = Header(2, 128) + exam0 + exam1;
        std::vector<std::string> records;
        for (int i = 0; i < 128; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "M%03d", i);
            records.push_back(SubjectBytes(name, static_cast<std::uint32_t>(i), "\xEE\xEE"));
            file += records.back();
        }
        WriteBytes(dir / "Vexamodat.bin", file);
        char victim[16];
        std::snprintf(victim, sizeof victim, "M%03d", k);
        fs::create_directory(dir / victim);
        WriteBytes(dir / victim / "Off_Materia.bin", std::string(4, '\0'));
        WriteBytes(dir / victim / (std::string(victim) + ".txt"), "");
        fs::create_directory(dir / "M200"); // an unrelated folder survives

        Catalogue cat(dir.Path());
        ASSERT_TRUE(cat.LoadCatalogue()) << cat.ErrorString();
        ASSERT_TRUE(cat.DeleteSubject(k)) << cat.ErrorString();

        // Header(2, 127) keeps the same reserved bytes, so a rewrite that lost them would differ
        // here.
        std::string expected = Header(2, 127) + ShiftedExam(exam0, k) + ShiftedExam(exam1, k);
        for (int i = 0; i < 128; ++i) {
            if (i == k)
                continue;
            if (i < k) {
                expected += records[i];
            } else {
                std::string clean = records[i];
                // Records after the deleted one lose their two-byte tail after the index name;
                // those before it keep theirs.
                clean.replace(85, 2, "\0\0", 2);
                expected += clean;
            }
        }
        EXPECT_EQ(Hex(ReadBytes(dir / "Vexamodat.bin")), Hex(expected));
        EXPECT_FALSE(fs::exists(dir / victim));
        EXPECT_TRUE(fs::exists(dir / "M200"));
        ASSERT_EQ(cat.SubjectCount(), 127);
        if (k < 127) {
            // Subject k + 1 now sits at k with its count of k + 1.
            EXPECT_EQ(cat.subjects[k].QuestionCount(), static_cast<std::uint32_t>(k + 1));
        }
    }
}

TEST(CatalogueDelete, LaterSubjectTakesThePlaceWithItsInclusionAndCount) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    ASSERT_TRUE(b.cat.DeleteSubject(1));
    // Arte moves to number 1, taking along its bit and its count of 20 in exam type 0.
    ASSERT_EQ(b.cat.subjectNames, (std::vector<std::string>{"Historia", "Arte"}));
    EXPECT_TRUE(b.cat.examTypes[0].IsIncluded(0));
    EXPECT_TRUE(b.cat.examTypes[0].IsIncluded(1));
    EXPECT_EQ(b.cat.examTypes[0].QuestionsFor(0), 10);
    EXPECT_EQ(b.cat.examTypes[0].QuestionsFor(1), 20);
    // Repaso included only Geografía, so it now includes neither remaining subject.
    EXPECT_FALSE(b.cat.examTypes[1].IsIncluded(0));
    EXPECT_FALSE(b.cat.examTypes[1].IsIncluded(1));
    EXPECT_FALSE(fs::exists(b.dir / "Geografía"));
    EXPECT_TRUE(fs::exists(b.dir / "Arte" / "Arte.txt"));
    EXPECT_EQ(*FileModeOf(b.dir / "Vexamodat.bin"), 0600);
    // Only subjects 0 and 1 remain.
    EXPECT_FALSE(b.cat.DeleteSubject(2));
}

// ---- Rebuilding a damaged catalogue from the subject folders ----

std::string IndexBytes(std::initializer_list<std::uint32_t> entries) {
    // A 32-bit entry count followed by one 32-bit entry per question.
    std::string s;
    PutLE32(s, 0, static_cast<std::uint32_t>(entries.size()));
    for (std::uint32_t e : entries)
        PutLE32(s, s.size(), e);
    return s;
}

// 9 + 2 + 3*4 + 4 + 2 = 29 bytes, so a second and third copy start at 29 and 58.
const std::string kQuestion = "\xBF"
                              "Capital?\r\nA\r\nB\r\nC\r\nD\r\n=a\r\n\r\n"; // 29 bytes

TEST(CatalogueRebuild, EveryFolderWithAQuestionFileBecomesASubjectAgain) {
    Bank b;
    // An exam-type record size of 225 makes the file damaged.
    const std::string damaged = b.WriteWithField(40, 225);
    // Historia: two questions and a sound index whose asked flag survives.
    WriteBytes(b.dir / "Historia" / "Historia.txt", kQuestion + kQuestion);
    // Two entries matching the two questions at 0 and 29, the second with its top bit set.
    const std::string historiaIndex = IndexBytes({0, 29 | 0x80000000u});
    WriteBytes(b.dir / "Historia" / "Off_Materia.bin", historiaIndex);
    // Geografía: three questions, index lost.
    WriteBytes(b.dir / "Geografía" / "Geografía.txt", kQuestion + kQuestion + kQuestion);
    fs::remove(b.dir / "Geografía" / "Off_Materia.bin");
    // Arte: an empty question file and an index that claims a question.
    WriteBytes(b.dir / "Arte" / "Off_Materia.bin", IndexBytes({0}));
    // Not subjects: a folder without a question file named after it, a loose file.
    fs::create_directory(b.dir / "Fotos");
    WriteBytes(b.dir / "Fotos" / "Otra.txt", kQuestion);
    WriteBytes(b.dir / "notas.txt", kQuestion);
    WriteBytes(b.dir / "Vexamodat.bin.dañado", "an earlier damaged copy");

    ASSERT_FALSE(b.cat.LoadCatalogue());
    ASSERT_TRUE(b.cat.Damaged());
    CatalogueRebuild report;
    ASSERT_TRUE(b.cat.RebuildFromFolders(report)) << b.cat.ErrorString();

    std::string header(64, '\0');
    PutLE32(header, 8, 44);
    PutLE32(header, 32, 1);
    PutLE32(header, 36, 64);
    PutLE32(header, 40, 224);
    PutLE32(header, 44, 3);
    PutLE32(header, 48, 64 + 224);
    PutLE32(header, 52, 96);
    // The rebuilt file has zero reserved bytes and one default exam type including all three
    // subjects ("\x07") with zero counts. The subjects are in name order, with counts taken from
    // their question files: 0, 3 and 2.
    const std::string expected = header + ExamBytes("Examen general", "\x07") +
                                 SubjectBytes("Arte", 0) +
                                 SubjectBytes("Geograf\xED"
                                              "a",
                                              3) +
                                 SubjectBytes("Historia", 2);
    EXPECT_EQ(Hex(b.File()), Hex(expected));
    EXPECT_EQ(*FileModeOf(b.dir / "Vexamodat.bin"), 0600);

    // ".dañado" is taken by an older copy, so the new copy gets "-2" and the older one is kept.
    EXPECT_EQ(ReadBytes(b.dir / "Vexamodat.bin.dañado-2"), damaged);
    EXPECT_EQ(ReadBytes(b.dir / "Vexamodat.bin.dañado"), "an earlier damaged copy");
    EXPECT_EQ(report.damagedCopy, b.dir / "Vexamodat.bin.dañado-2");
    EXPECT_EQ(report.subjects, (std::vector<std::string>{"Arte",
                                                         "Geograf\xED"
                                                         "a",
                                                         "Historia"}));
    // Historia's index fit its question file and is not listed; Geografía had none, and Arte's
    // claimed one question in an empty file.
    EXPECT_EQ(report.repairedIndexes, (std::vector<std::string>{"Arte", "Geograf\xED"
                                                                        "a"}));
    EXPECT_TRUE(report.leftOut.empty());
    EXPECT_FALSE(report.wasSound);

    EXPECT_EQ(ReadBytes(b.dir / "Historia" / "Off_Materia.bin"), historiaIndex);
    EXPECT_EQ(Hex(ReadBytes(b.dir / "Geografía" / "Off_Materia.bin")),
              Hex(IndexBytes({0, 29, 58})));
    EXPECT_EQ(Hex(ReadBytes(b.dir / "Arte" / "Off_Materia.bin")), Hex(IndexBytes({})));
    ASSERT_EQ(b.cat.SubjectCount(), 3);
    EXPECT_TRUE(b.cat.examTypes[0].IsIncluded(2));
    EXPECT_EQ(b.cat.examTypes[0].QuestionsFor(2), 0);
}

TEST(CatalogueRebuild, AFileMendedMeanwhileIsOnlyLoaded) {
    Bank b;
    CatalogueRebuild report;
    // Undamaged by the time the rebuild runs, the file is only loaded: no copy is made and nothing
    // is rewritten.
    ASSERT_TRUE(b.cat.RebuildFromFolders(report));
    EXPECT_TRUE(report.wasSound);
    EXPECT_TRUE(report.damagedCopy.empty());
    EXPECT_EQ(b.File(), b.bytes);
    EXPECT_EQ(b.cat.SubjectCount(), 3);
    EXPECT_FALSE(fs::exists(b.dir / "Vexamodat.bin.dañado"));
}

TEST(CatalogueRebuild, FoldersPastThe128thAreLeftOut) {
    TempDir dir;
    // Five bytes, shorter than a header, so the file is damaged.
    WriteBytes(dir / "Vexamodat.bin", "short");
    for (int i = 0; i < 130; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%03d", i);
        fs::create_directory(dir / name);
        WriteBytes(dir / name / (std::string(name) + ".txt"), "");
    }
    Catalogue cat(dir.Path());
    CatalogueRebuild report;
    ASSERT_TRUE(cat.RebuildFromFolders(report)) << cat.ErrorString();
    EXPECT_EQ(cat.SubjectCount(), 128);
    EXPECT_EQ(cat.subjectNames.back(), "M127");
    // The folders are taken in name order, so the last two past the 128th are reported instead.
    EXPECT_EQ(report.leftOut, (std::vector<std::string>{"M128", "M129"}));
    EXPECT_EQ(ReadBytes(dir / "Vexamodat.bin.dañado"), "short");
}

// Every file under `dir` with its bytes, and every folder.
std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        tree[fs::relative(e.path(), dir).string()] =
            e.is_directory() ? std::string("<folder>") : ReadBytes(e.path());
    return tree;
}

// With no free name for the copy of the damaged file, the rebuild stops before it rewrites any
// index (or clears any asked flag): the program ends and the subjects are as they were.
TEST(CatalogueRebuild, NoRoomForTheDamagedCopyChangesNothing) {
    Bank b;
    b.WriteWithField(40, 225);
    WriteBytes(b.dir / "Historia" / "Historia.txt", kQuestion + kQuestion);
    // An index that no longer fits its question file, and one whose asked flag a rebuild drops.
    WriteBytes(b.dir / "Historia" / "Off_Materia.bin", IndexBytes({0, 29 | 0x80000000u, 58}));
    WriteBytes(b.dir / "Arte" / "Off_Materia.bin", IndexBytes({0x80000000u}));
    fs::remove(b.dir / "Geografía" / "Off_Materia.bin");
    // A folder already holds every name a copy could take.
    fs::create_directory(b.dir / "Vexamodat.bin.dañado");
    // Copy names are numbered from 2, as the "-2" copy above shows; every number up to 999 is
    // taken here.
    for (int i = 2; i < 1000; ++i)
        fs::create_directory(b.dir / ("Vexamodat.bin.dañado-" + std::to_string(i)));
    const auto before = Tree(b.dir.Path());

    CatalogueRebuild report;
    EXPECT_FALSE(b.cat.RebuildFromFolders(report));
    EXPECT_EQ(b.cat.ErrorString(), "\nNo se puede guardar una copia del catálogo dañado "
                                   "junto a \"" +
                                       (b.dir / "Vexamodat.bin").string() + "\".");
    EXPECT_TRUE(report.damagedCopy.empty());
    // Nothing is listed as repaired, matching the unchanged tree checked below.
    EXPECT_TRUE(report.repairedIndexes.empty());
    auto after = Tree(b.dir.Path());
    after.erase("Vexamodat.bin.lock"); // the lock the rebuild ran under
    EXPECT_TRUE(after == before) << "a file changed, appeared or went";
}

// Subject folders whose names the catalogue cannot hold stay out, and the report says which:
// the length that counts is that of the stored Windows-1252 name, not of the UTF-8 one.
TEST(CatalogueRebuild, FoldersWhoseNamesCannotBeStoredAreNamed) {
    TempDir dir;
    WriteBytes(dir / "Vexamodat.bin", "short");
    const std::string longest = [] {
        std::string s;
        // "é" is one byte in Windows-1252 and two in UTF-8, so this name fits the 62-byte limit
        // although it is 124 bytes on disk.
        for (int i = 0; i < 62; ++i)
            s += "é"; // 62 stored bytes, 124 on disk
        return s;
    }();
    const std::string tooLong(63, 'x');
    for (const std::string& name : {std::string("Historia"), std::string("Química 𝛑"),
                                    std::string("日本"), longest, tooLong}) {
        fs::create_directory(dir / name);
        WriteBytes(dir / name / (name + ".txt"), kQuestion);
    }
    // Not a subject folder: no question file named after it.
    fs::create_directory(dir / "Ωmega");
    WriteBytes(dir / "Ωmega" / "notas.txt", kQuestion);

    Catalogue cat(dir.Path());
    CatalogueRebuild report;
    ASSERT_TRUE(cat.RebuildFromFolders(report)) << cat.ErrorString();
    // The report gives subject names as stored, in Windows-1252, so the long name appears as 62
    // bytes of 0xE9.
    EXPECT_EQ(report.subjects, (std::vector<std::string>{"Historia", std::string(62, '\xE9')}));
    EXPECT_EQ(report.unencodableNames, (std::vector<std::string>{"Química 𝛑", "日本"}));
    EXPECT_EQ(report.overlongNames, std::vector<std::string>{tooLong});
    EXPECT_EQ(cat.SubjectCount(), 2);
    // A refused folder is left on disk as it was.
    EXPECT_EQ(ReadBytes(dir / "Química 𝛑" / "Química 𝛑.txt"), kQuestion);
}

// ---- Several processes on one catalogue ----

// Another copy of the program deleted "Historia" after this one loaded the catalogue: this
// one's subject numbers still name subjects by what it loaded.
TEST(CatalogueShared, ChangesFindTheirTargetInTheFileAsItIsNow) {
    Bank b;
    ASSERT_TRUE(b.cat.LoadCatalogue());
    // A second Catalogue on the same folder acts as another copy of the program.
    Catalogue other(b.dir.Path());
    ASSERT_TRUE(other.LoadCatalogue());
    ASSERT_TRUE(other.DeleteSubject(0)); // Historia; Geografía becomes number 0

    // Arguments are value 2, subject 1, exam type 1. Subject 1 here is Geografía as this copy
    // loaded it, though the file now has Geografía at 0.
    ASSERT_TRUE(b.cat.SetSubjectInExam(2, 1, 1)) << b.cat.ErrorString(); // Geografía
    ASSERT_TRUE(other.LoadCatalogue());
    EXPECT_EQ(other.subjectNames, (std::vector<std::string>{"Geograf\xED"
                                                            "a",
                                                            "Arte"}));
    EXPECT_TRUE(other.examTypes[1].IsIncluded(0));
    EXPECT_EQ(other.examTypes[1].QuestionsFor(0), 2);
    // After the change this copy holds the file's subjects as they are now, as the reloaded
    // `other` does.
    EXPECT_EQ(b.cat.subjectNames, other.subjectNames) << "the copy follows the file";

    // A subject another copy deleted is not there to change: nothing else is touched.
    Catalogue stale(b.dir.Path());
    ASSERT_TRUE(stale.LoadCatalogue());
    ASSERT_TRUE(other.DeleteSubject(1)); // Arte
    const std::string before = b.File();
    EXPECT_FALSE(stale.DeleteSubject(1));
    EXPECT_EQ(stale.ErrorString(),
              "\nLa materia ya no está en el catálogo: lo ha cambiado otra sesión del programa.");
    EXPECT_FALSE(stale.RenameSubject(1, "Arte moderno"));
    EXPECT_EQ(b.File(), before);
    EXPECT_TRUE(fs::exists(b.dir / "Geografía"));
}

TEST(CatalogueShared, EightProcessesAddingExamTypesAtOnceLoseNone) {
    Bank b;
    constexpr int kProcesses = 8;
    constexpr int kEach = 5;
    // Each child gets its own Catalogue and reports by its exit status: 1 for a failed load, 2 for
    // a refused addition, 0 when all five are added.
    const std::vector<int> statuses = testing::RunInChildren(kProcesses, [&](int i) {
        Catalogue mine(b.dir.Path());
        if (!mine.LoadCatalogue())
            return 1;
        for (int k = 0; k < kEach; ++k) // each from a copy another process has outdated
            if (!mine.AddExamType("P" + std::to_string(i) + "-" + std::to_string(k)))
                return 2;
        return 0;
    });
    EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));
    ASSERT_TRUE(b.cat.LoadCatalogue()) << b.cat.ErrorString();
    ASSERT_EQ(b.cat.ExamTypeCount(), 2 + kProcesses * kEach);
    std::vector<std::string> names;
    for (const auto& e : b.cat.examTypes)
        names.push_back(e.Name());
    for (int i = 0; i < kProcesses; ++i) {
        int last = -1;
        for (int k = 0; k < kEach; ++k) {
            const auto at = std::find(names.begin(), names.end(),
                                      "P" + std::to_string(i) + "-" + std::to_string(k));
            ASSERT_NE(at, names.end());
            // Each process's names must appear in the order it added them, though the processes
            // may interleave.
            EXPECT_GT(at - names.begin(), last) << "each process's order is kept";
            last = static_cast<int>(at - names.begin());
        }
    }
    EXPECT_EQ(b.cat.SubjectCount(), 3);
    // The subject records follow the grown exam-type area unchanged: in the new file they start at
    // 64 + 224 times the exam-type count, in the original at 512.
    EXPECT_EQ(b.File().substr(64 + 224 * b.cat.ExamTypeCount()), b.bytes.substr(64 + 448));
}

} // namespace
} // namespace vexamo

/*
 * Tests the three name rules against a table of names, checking which rule accepts each and which
 * reason fragment it gives. Further tests check the exact quoted wording, and that a hand-built
 * catalogue refuses own-file and control names through every way of naming a subject, leaving its
 * file unchanged. A final test shows older stored names still load and can be renamed.
 */
#include "bank/SubjectName.h"

#include "TempDir.h"
#include "bank/Catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexamo {
namespace {
namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// What each rule says of a name: empty when accepted, else a part of the reason given.
struct NameCase {
    std::string name;
    // Each of these is a fragment expected in that rule's reason, or kOk when the rule must accept
    // the name.
    const char* examType;
    const char* subject;
    const char* stored;
};

const char* const kOk = "";
const char* const kOwnFile = "es el nombre de un archivo del propio programa";
const char* const kOwnPrefix = "son de archivos del propio programa";
const char* const kControl = "caracteres de control";
const char* const kSlash = "no puede contener el carácter \"/\"";
const char* const kDots = "no puede llamarse \".\" ni \"..\"";
const char* const kEmpty = "no puede quedar vacío";
const char* const kLong = "como máximo 62 caracteres";
const char* const kNul = "el carácter nulo";

const std::vector<NameCase> kNames = {
    {"Historia", kOk, kOk, kOk},
    {"Matem\xE1ticas II", kOk, kOk, kOk},
    {std::string(62, 'n'), kOk, kOk, kOk},
    {"...", kOk, kOk, kOk},
    {"Vexamodat", kOk, kOk, kOk},
    {"settings", kOk, kOk, kOk},
    {"Mis settings.txt", kOk, kOk, kOk},
    {"vexamo 2", kOk, kOk, kOk},
    {"Vexamo_pruebas", kOk, kOk, kOk},
    {".net", kOk, kOk, kOk},
    {"", kEmpty, kEmpty, kEmpty},
    {std::string(63, 'n'), kLong, kLong, kLong},
    {std::string("Arte\0moderno", 12), kNul, kNul, kNul},
    {"Arte\tmoderno", kControl, kControl, kOk},
    {"Arte\r\n", kControl, kControl, kOk},
    {"Arte\x7F", kControl, kControl, kOk},
    {"Arte\x81", kControl, kControl, kOk},
    {"a/b", kOk, kSlash, kSlash},
    {"/", kOk, kSlash, kSlash},
    {"..", kOk, kDots, kDots},
    {".", kOk, kDots, kDots},
    // The program's own files in the data folder, in any letter case.
    {"settings.txt", kOk, kOwnFile, kOk},
    {"SETTINGS.TXT", kOk, kOwnFile, kOk},
    {"Vexamodat.bin", kOk, kOwnFile, kOk},
    {"Vexamousers.bin", kOk, kOwnFile, kOk},
    {"Vexamo.chm", kOk, kOwnFile, kOk},
    {"Vexamo fondo.jpg", kOk, kOwnFile, kOk},
    {"test_tmp.rtf", kOk, kOwnFile, kOk},
    {"Vexamo columnas.txt", kOk, kOwnFile, kOk},
    {"vexamo", kOk, "es el nombre del propio programa", kOk},
    // Their lock files, temporary files, damaged copies and work copy.
    {"Vexamodat.bin.lock", kOk, kOwnPrefix, kOk},
    {"Vexamousers.bin.lock", kOk, kOwnPrefix, kOk},
    {"settings.txt.lock", kOk, kOwnPrefix, kOk},
    {"settings.txt.tmpAb12Cd", kOk, kOwnPrefix, kOk},
    {"Vexamodat.bin.da\xF1"
     "ado-2",
     kOk, kOwnPrefix, kOk},
    {"Vexamousers.bin_", kOk, kOwnPrefix, kOk},
    {".vexamo-import-abc123", kOk, "carpetas de trabajo del propio programa", kOk},
};

void ExpectRule(const std::string& problem, const char* expected, const char* rule) {
    // An empty expectation means the rule must return an empty string.
    if (*expected == '\0') {
        EXPECT_EQ(problem, "") << rule;
        return;
    }
    EXPECT_NE(problem.find(expected), std::string::npos) << rule << ": " << problem;
    // One sentence for a message box or a report line.
    EXPECT_EQ(problem.find('\n'), std::string::npos) << rule;
    EXPECT_EQ(problem.back(), '.') << rule;
}

TEST(SubjectName, EachRuleRefusesWithItsReason) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE("\"" + c.name + "\"");
        ExpectRule(ExamTypeNameProblem(c.name), c.examType, "exam type");
        ExpectRule(SubjectNameProblem(c.name), c.subject, "subject");
        ExpectRule(StoredSubjectNameProblem(c.name), c.stored, "stored subject");
    }
}

TEST(SubjectName, TheReasonQuotesTheNameAsTheUserWroteIt) {
    EXPECT_EQ(SubjectNameProblem("Settings.txt"),
              "Una materia no puede llamarse \"Settings.txt\": es el nombre de un archivo del "
              "propio programa en la carpeta de datos.");
    EXPECT_EQ(SubjectNameProblem("vexamodat.bin.lock"),
              "Una materia no puede llamarse \"vexamodat.bin.lock\": los nombres que empiezan por "
              "\"Vexamodat.bin.\" son de archivos del propio programa en la carpeta de datos.");
}

// ---- The catalogue keeps the rule ----

// A catalogue with one exam type and the given subjects, written by hand, each subject with
// its folder and files.
std::string CatalogueWith(const std::vector<std::string>& names) {
    // A 64-byte header comes first. The values put at 36, 40, 48 and 52 equal the layout built
    // below: one 224-byte exam record at 64, then 96-byte subject records from 288.
    std::string f(64, '\0');
    testing::PutLE32(f, 8, 44);
    testing::PutLE32(f, 32, 1);
    testing::PutLE32(f, 36, 64);
    testing::PutLE32(f, 40, 224);
    testing::PutLE32(f, 44, static_cast<std::uint32_t>(names.size()));
    testing::PutLE32(f, 48, 64 + 224);
    testing::PutLE32(f, 52, 96);
    std::string exam(224, '\0');
    exam[0] = 1;
    exam[1] = 'E';
    f += exam;
    for (const std::string& name : names) {
        std::string r(96, '\0');
        // Each name is stored with a length byte first, and a 15-byte file name follows at 68: its
        // length, then "Off_Materia.bin".
        r[0] = static_cast<char>(name.size());
        r.replace(1, name.size(), name);
        r[68] = 15;
        r.replace(69, 15, "Off_Materia.bin");
        f += r;
    }
    return f;
}

void WriteBank(const TempDir& dir, const std::vector<std::string>& names) {
    WriteBytes(dir / kCatalogueFileName, CatalogueWith(names));
    for (const std::string& name : names) {
        fs::create_directory(dir / name);
        // A four-byte zero index gives every subject a count of zero and an empty question file
        // named after it.
        WriteBytes(dir / name / kIndexFileName, std::string(4, '\0'));
        WriteBytes(dir / name / (name + ".txt"), "");
    }
}

TEST(SubjectName, TheCatalogueRefusesOwnFileNamesWithTheReason) {
    TempDir dir;
    WriteBank(dir, {"Historia"});
    Catalogue cat(dir.Path());
    ASSERT_TRUE(cat.LoadCatalogue());
    const std::string before = ReadBytes(dir / kCatalogueFileName);
    for (const char* name : {"settings.txt", "Vexamo.chm", "Vexamo fondo.jpg", "Vexamodat.bin.lock",
                             "Arte\tmoderno"}) {
        SCOPED_TRACE(name);
        // Each name is tried through AddSubject, RenameSubject, AppendSubjectRecord and
        // ReplaceSubject. ErrorString is the rule's reason with a leading line feed, and the
        // catalogue file stays byte for byte the same.
        EXPECT_FALSE(cat.AddSubject(name, 0));
        EXPECT_EQ(cat.ErrorString(), "\n" + SubjectNameProblem(name));
        EXPECT_FALSE(cat.RenameSubject(0, name));
        EXPECT_EQ(cat.ErrorString(), "\n" + SubjectNameProblem(name));
        EXPECT_FALSE(cat.AppendSubjectRecord(SubjectRecord::Make(name)));
        EXPECT_FALSE(cat.ReplaceSubject(0, SubjectRecord::Make(name)));
        EXPECT_EQ(ReadBytes(dir / kCatalogueFileName), before);
        EXPECT_EQ(cat.subjectNames, std::vector<std::string>{"Historia"});
    }
    // No folder took a name of ours: only the subject's and the catalogue's lock file remain.
    EXPECT_FALSE(fs::exists(dir / "settings.txt"));
    EXPECT_FALSE(fs::is_directory(dir / "Vexamodat.bin.lock"));
    EXPECT_TRUE(fs::is_directory(dir / "Historia"));
    // Exam types use their own rule, so a tab is refused there too.
    EXPECT_FALSE(cat.AddExamType("Con\ttabulador"));
    EXPECT_EQ(cat.ErrorString(), "\n" + ExamTypeNameProblem("Con\ttabulador"));
}

TEST(SubjectName, ASubjectAnOlderVersionNamedSoStillLoadsAndCanBeRenamed) {
    TempDir dir;
    WriteBank(dir, {"Vexamo.chm", "Con\ttabulador"});
    Catalogue cat(dir.Path());
    ASSERT_TRUE(cat.LoadCatalogue()) << cat.ErrorString();
    EXPECT_EQ(cat.subjectNames, (std::vector<std::string>{"Vexamo.chm", "Con\ttabulador"}));
    // Enter on the unchanged name writes the record back as it was.
    EXPECT_TRUE(cat.RenameSubject(0, "Vexamo.chm")) << cat.ErrorString();
    ASSERT_TRUE(cat.RenameSubject(0, "Ayuda")) << cat.ErrorString();
    ASSERT_TRUE(cat.RenameSubject(1, "Con espacio")) << cat.ErrorString();
    // A rename moves the folder and renames the question file to match, as these checks show.
    EXPECT_TRUE(fs::exists(dir / "Ayuda" / "Ayuda.txt"));
    EXPECT_TRUE(fs::exists(dir / "Con espacio" / "Con espacio.txt"));
    EXPECT_FALSE(fs::exists(dir / "Vexamo.chm"));
    // A fresh load confirms the renames were written to the catalogue file.
    Catalogue again(dir.Path());
    ASSERT_TRUE(again.LoadCatalogue());
    EXPECT_EQ(again.subjectNames, (std::vector<std::string>{"Ayuda", "Con espacio"}));
}

} // namespace
} // namespace vexamo

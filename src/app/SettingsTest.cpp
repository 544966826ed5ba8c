/*
 * Checks the settings text format from both ends: FormatSettings must give fixed bytes, and
 * ParseSettings must read them back or keep the value it was given. Most tests build their input
 * from Changed(), a value with every item away from its default, so that any item read from the
 * wrong place or lost shows up as a difference. The parser is then fed cut, shortened, edited,
 * oversized and random files. Each time, what it returns must still hold the header's rules:
 * widths and heights above zero, a window state of 0 to 2, and colours within 24 bits. The last
 * tests cover writing to disk and the exam type helper.
 */
#include "app/Settings.h"

#include "DefaultSettingsFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace vexamo {
namespace {
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The expected bytes for SettingsData{}, kept beside the tests; the default-format and
// untypable-number tests compare against them byte for byte.
const std::string kDefaultFile = testing::DefaultSettingsFile();

// Every item away from its default.
SettingsData Changed() {
    SettingsData s;
    s.panelMateriasInHeight = 300;
    s.panelExportarImprimirHeight = 90;
    s.optionsOpen = false;
    s.testOptionsOpen = false;
    s.examType = 3;
    for (std::size_t i = 0; i < s.checks.size(); ++i)
        s.checks[i] = !s.checks[i];
    // Flipping would switch CheckTemas on, but the writer always stores it off, so it is kept
    // false for Changed() to survive a save and load unchanged.
    s.checks[kCheckTemas] = false;
    s.tamanoFuente12 = false;
    s.testEspecifico = true;
    s.numbers = {"9", "12", "8", "45", "140"};
    s.windowState = 2;
    for (std::size_t i = 0; i < s.windows.size(); ++i)
        s.windows[i] = WindowGeometry{-5 + static_cast<int>(i), 100 * static_cast<int>(i),
                                      400 + static_cast<int>(i), 300};
    s.fontName = "Times New Roman";
    s.questionColour = 0xFF8000;
    s.answerColour = 0x123456;
    return s;
}

TEST(SettingsFormat, DefaultFileByteForByte) {
    EXPECT_EQ(FormatSettings(SettingsData{}), kDefaultFile);
}

TEST(SettingsFormat, ChangedItemsAreWrittenWhereTheyBelong) {
    // The lines below pin formatting details: the padded check lines with a trailing space, chosen
    // options written as bare names, and the window's index written before its name.
    const std::string f = FormatSettings(Changed());
    for (const char* line :
         {"PanelMateriasIn : 300\n", "PanelExportarImprimir : 90\n", "BotonOpciones : NO\n",
          "FormPregunta->BotonOpciones : NO\n", "ComboExamenes : 3\n",
          "CheckTitulo                   : SI \n", "\nTamanoFuente8\nTestEspecifico\n",
          "NumPreguntas                  : 140\n", "Form1_WindowState= 2\n",
          "4 FormPregunta\n-1 400 404 300\n\n",
          "\nTimes_New_Roman\nShapeColorPreguntas : 16744448\n",
          "ShapeColorRespuestas : 1193046\n"})
        EXPECT_NE(f.find(line), std::string::npos) << line;
}

TEST(SettingsFormat, SaveLoadSaveGivesTheSameBytes) {
    for (const SettingsData& s : {SettingsData{}, Changed()}) {
        const std::string first = FormatSettings(s);
        // Parsing over the defaults must give back the exact value, and writing that again must
        // give the same bytes, so neither step loses or adds anything.
        const SettingsData loaded = ParseSettings(first);
        EXPECT_EQ(loaded, s);
        EXPECT_EQ(FormatSettings(loaded), first);
    }
}

TEST(SettingsFormat, TopicFilterIsAlwaysStoredOff) {
    SettingsData s;
    s.checks[kCheckTemas] = true;
    const std::string f = FormatSettings(s);
    EXPECT_NE(f.find("CheckTemas                    : NO \n"), std::string::npos);
    EXPECT_FALSE(ParseSettings(f).checks[kCheckTemas]);
    // A file edited by hand does not switch it on either.
    EXPECT_FALSE(ParseSettings("CheckTemas : SI\n").checks[kCheckTemas]);
    // A lone line for another check is read, so CheckTemas stays off because of its own rule, not
    // because a one-line file is rejected.
    EXPECT_TRUE(ParseSettings("CheckMayMin : SI\n").checks[10]);
}

TEST(SettingsFormat, NumberFieldThatCouldNotBeTypedIsWrittenAsItsDefault) {
    SettingsData s;
    // Each entry is rejected for its own reason: empty, holding a space, not digits, or four
    // digits where NumPreguntas takes three.
    s.numbers = {"", "1 2", "abc", "", "1000"};
    const std::string f = FormatSettings(s);
    EXPECT_EQ(f, kDefaultFile);
}

TEST(SettingsFormat, FontUnderscoresBecomeSpacesAndBack) {
    SettingsData s;
    s.fontName = "Courier New";
    const std::string f = FormatSettings(s);
    EXPECT_NE(f.find("\nCourier_New\nShapeColorPreguntas"), std::string::npos);
    EXPECT_EQ(ParseSettings(f).fontName, "Courier New");
    // A name that held "_" itself comes back with a space: the window side then finds no such
    // font and selects the first one.
    s.fontName = "My_Font";
    // Writing replaces spaces with "_" and reading turns "_" back into spaces, so the two cannot
    // be told apart.
    EXPECT_EQ(ParseSettings(FormatSettings(s)).fontName, "My Font");
}

TEST(SettingsParse, CrLfAndByteOrderMarkAreTolerated) {
    const std::string written = FormatSettings(Changed());
    std::string crlf;
    for (char c : written) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(ParseSettings(crlf), Changed());
    EXPECT_EQ(ParseSettings("\xEF\xBB\xBF" + written), Changed());
    EXPECT_EQ(ParseSettings("\xEF\xBB\xBF" + crlf), Changed());
}

TEST(SettingsParse, EmptyFileKeepsTheCurrentValues) {
    EXPECT_EQ(ParseSettings("", Changed()), Changed());
    // With no bytes, the value passed in comes back whole, whether it is Changed() or the
    // defaults.
    EXPECT_EQ(ParseSettings(""), SettingsData{});
}

// Every prefix of a full file: what was read so far is taken, the rest stays as it was.
TEST(SettingsParse, FileCutAtEveryByteKeepsWhatItCouldNotRead) {
    const SettingsData full = Changed();
    const std::string f = FormatSettings(full);
    for (std::size_t n = 0; n <= f.size(); ++n) {
        const SettingsData got = ParseSettings(std::string_view(f).substr(0, n));
        // Every field is either the default or the stored value, never something else.
        const SettingsData d;
        // A number cut inside its digits reads as its first digits.
        auto partOf = [](std::int32_t got, std::int32_t def, std::int32_t stored) {
            return got == def || std::to_string(stored).starts_with(std::to_string(got));
        };
        EXPECT_TRUE(
            partOf(got.panelMateriasInHeight, d.panelMateriasInHeight, full.panelMateriasInHeight))
            << n;
        EXPECT_TRUE(partOf(got.examType, d.examType, full.examType)) << n;
        EXPECT_TRUE(partOf(got.answerColour, d.answerColour, full.answerColour)) << n;
        for (std::size_t i = 0; i < got.numbers.size(); ++i)
            EXPECT_TRUE(got.numbers[i] == d.numbers[i] || got.numbers[i] == full.numbers[i] ||
                        // a number cut after its first digit is still a number that fits
                        full.numbers[i].starts_with(got.numbers[i]))
                << n;
        // A block is read only once its height has started, so a partial block differs from the
        // stored one in the height alone.
        for (std::size_t i = 0; i < got.windows.size(); ++i)
            EXPECT_TRUE(!got.windows[i] || got.windows[i] == full.windows[i] ||
                        // only the last digit of the height can be cut
                        (got.windows[i]->top == full.windows[i]->top &&
                         got.windows[i]->width == full.windows[i]->width))
                << n;
        // A font name cut mid-line reads as its first letters.
        EXPECT_TRUE(got.fontName.empty() || full.fontName.starts_with(got.fontName)) << n;
        EXPECT_TRUE(partOf(got.questionColour, d.questionColour, full.questionColour)) << n;
    }
}

// Each line of the file left out in turn: only that line's item keeps its current value.
TEST(SettingsParse, EachMissingLineLosesOnlyItsItem) {
    const std::string f = FormatSettings(Changed());
    std::vector<std::string> lines;
    std::istringstream in(f);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    int lost = 0;
    for (std::size_t skip = 0; skip < lines.size(); ++skip) {
        // Empty lines separate the window blocks and carry no item, so leaving one out proves
        // nothing.
        if (lines[skip].empty())
            continue;
        std::string cut;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (i != skip)
                cut += lines[i] + "\n";
        const SettingsData got = ParseSettings(cut);
        const std::string again = FormatSettings(got);
        // The rewritten file differs from the original by at most the one line's item.
        std::vector<std::string> againLines;
        std::istringstream in2(again);
        for (std::string line; std::getline(in2, line);)
            againLines.push_back(line);
        // Windows without a block are still written as "0 0 0 0", so the rewritten file has the
        // same number of lines as the original.
        ASSERT_EQ(againLines.size(), lines.size()) << skip;
        int differing = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            differing += lines[i] != againLines[i];
        // A window's name line takes its geometry line with it.
        EXPECT_LE(differing, 1) << "line " << skip << ": " << lines[skip];
        lost += differing;
    }
    // Guards against a reader that found each item somewhere else, where no line removal would
    // change the rewrite.
    EXPECT_GT(lost, 30); // the items really were lost, not read from somewhere else
}

struct Damage {
    const char* name;
    std::string from;
    std::string to;
};

class SettingsDamage : public ::testing::TestWithParam<Damage> {};

// Each damage is applied to the file of Changed(); the damaged item keeps its current value
// (the defaults here), everything else is read.
TEST_P(SettingsDamage, KeepsCurrentValueForTheDamagedItemOnly) {
    const Damage& d = GetParam();
    std::string f = FormatSettings(Changed());
    const std::size_t at = f.find(d.from);
    ASSERT_NE(at, std::string::npos) << d.from;
    f.replace(at, d.from.size(), d.to);
    const SettingsData got = ParseSettings(f);
    // Restoring the damaged item to its default turns Changed() into what was read.
    SettingsData expected = Changed();
    const SettingsData def;
    const std::string name = d.name;
    if (name == "panel")
        expected.panelMateriasInHeight = def.panelMateriasInHeight;
    if (name == "combo")
        expected.examType = def.examType;
    if (name == "check")
        expected.checks[0] = def.checks[0];
    if (name == "tiempo")
        expected.numbers[3] = def.numbers[3];
    if (name == "preguntas")
        expected.numbers[4] = def.numbers[4];
    // The window state is the exception: a value outside 0..2 reads as 0, not as the value it had.
    if (name == "state")
        expected.windowState = 0;
    if (name == "window")
        expected.windows[4].reset();
    if (name == "colour")
        expected.questionColour = def.questionColour;
    if (name == "answer")
        expected.answerColour = def.answerColour;
    if (name == "font")
        expected.fontName = def.fontName;
    EXPECT_EQ(FormatSettings(got), FormatSettings(expected));
    // Comparing the formatted bytes first prints a readable difference when the values do not
    // match.
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsDamage,
    ::testing::Values(
        Damage{"panel", "PanelMateriasIn : 300", "PanelMateriasIn : "},
        Damage{"panel", "PanelMateriasIn : 300", "PanelMateriasIn : 300abc"},
        Damage{"panel", "PanelMateriasIn : 300", "PanelMateriasIn : 99999999999"},
        Damage{"panel", "PanelMateriasIn : 300", "PanelMateriasIn : -4"},
        Damage{"combo", "ComboExamenes : 3", "ComboExamenes : 12abc"},
        Damage{"combo", "ComboExamenes : 3", "ComboExamenes : 2147483648"},
        Damage{"combo", "ComboExamenes : 3", "ComboExamenes :"},
        Damage{"check", "CheckTitulo                   : SI ", "CheckTitulo : si"},
        Damage{"check", "CheckTitulo                   : SI ", "CheckTitulo :"},
        Damage{"check", "CheckTitulo                   : SI ", "CheckTitle : SI"},
        Damage{"tiempo", "NumTiempo                     : 45 ", "NumTiempo : "},
        Damage{"tiempo", "NumTiempo                     : 45 ", "NumTiempo : 123"},
        Damage{"tiempo", "NumTiempo                     : 45 ", "NumTiempo : -5"},
        Damage{"tiempo", "NumTiempo                     : 45 ", "NumTiempo : 4x"},
        Damage{"preguntas", "NumPreguntas                  : 140", "NumPreguntas : 1400"},
        Damage{"preguntas", "NumPreguntas                  : 140", "NumPreguntas : "},
        Damage{"state", "Form1_WindowState= 2", "Form1_WindowState= 7"},
        Damage{"state", "Form1_WindowState= 2", "Form1_WindowState= -1"},
        Damage{"window", "4 FormPregunta\n-1 400 404 300", "4 FormPregunta\n-1 400 0 300"},
        Damage{"window", "4 FormPregunta\n-1 400 404 300", "4 FormPregunta\n-1 400 404 -300"},
        Damage{"window", "4 FormPregunta\n-1 400 404 300", "4 FormPregunta\n-1 400 404"},
        Damage{"window", "4 FormPregunta\n-1 400 404 300", "4 FormPregunta\n-1 400 40x 300"},
        Damage{"window", "4 FormPregunta\n-1 400 404 300\n\n", ""},
        Damage{"window", "4 FormPregunta\n-1 400 404 300", "4 FormPreguntas\n-1 400 404 300"},
        Damage{"window", "4 FormPregunta\n-1 400 404 300",
               "4 FormPregunta\n-1 400 99999999999 300"},
        Damage{"colour", "ShapeColorPreguntas : 16744448", "ShapeColorPreguntas : 16777216"},
        Damage{"colour", "ShapeColorPreguntas : 16744448", "ShapeColorPreguntas : -1"},
        Damage{"colour", "ShapeColorPreguntas : 16744448", "ShapeColorPreguntas : "},
        Damage{"answer", "ShapeColorRespuestas : 1193046\n", "ShapeColorRespuestas :\n"},
        Damage{"answer", "ShapeColorRespuestas : 1193046\n", ""},
        Damage{"font", "\nTimes_New_Roman\n", "\n\n"},
        Damage{"font", "\nTimes_New_Roman\n", "\nTimes New Roman\n"},
        Damage{"font", "\nTimes_New_Roman\nShapeColorPreguntas",
               "\nTimes_New_Roman ShapeColorPreguntas"},
        // Items that change nothing: an extra window block, one with a name we do not have,
        // a repeated window block in another position, an unknown item.
        Damage{"none", "11 FormPerfilUsuario", "12 FormOtra\n1 2 3 4\n\n11 FormPerfilUsuario"},
        Damage{"none", "0 Form1", "0 FormVieja\n7 7 7 7\n\n0 Form1"},
        Damage{"none", "ComboExamenes", "Desconocido : 5\nComboExamenes"},
        Damage{"none", "//_Configuraci\xF3n_de_las_ventanas",
               "//_Configuraci\xC3\xB3n_de_las_ventanas"}),
    [](const ::testing::TestParamInfo<Damage>& info) {
        return std::string(info.param.name) + "_" + std::to_string(info.index);
    });

// 65511 spaces plus the 18-byte ComboExamenes line end 7 bytes short of 64 KiB; only "PanelMa"
// fits after them, so the panel keeps 176.
TEST(SettingsParse, ReadsOnlyTheFirst64KiB) {
    std::string f(kMaxSettingsBytes - 25, ' ');
    f += "ComboExamenes : 7\n";    // inside the limit
    f += "PanelMateriasIn : 55\n"; // crosses it
    const SettingsData got = ParseSettings(f);
    EXPECT_EQ(got.examType, 7);
    EXPECT_EQ(got.panelMateriasInHeight, 176);
}

TEST(SettingsParse, GarbageLoadsWithoutCrashAndStaysInRange) {
    // A fixed seed makes the garbage the same on each run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    std::string garbage(1 << 20, '\0');
    for (char& c : garbage)
        c = static_cast<char>(rng());
    // Mixed with real words so that the reader gets past its first steps.
    const std::string words = FormatSettings(Changed());
    // Copies of real file text are spliced in every 4 to 8 KiB, so the reader meets its words
    // among random bytes.
    for (std::size_t at = 0; at + words.size() < garbage.size(); at += 4096 + rng() % 4096)
        garbage.replace(at, rng() % words.size(), words.substr(rng() % words.size() / 2));
    const SettingsData got = ParseSettings(garbage, Changed());
    EXPECT_GE(got.windowState, 0);
    EXPECT_LE(got.windowState, 2);
    EXPECT_GE(got.questionColour, 0);
    EXPECT_LE(got.questionColour, 0xFFFFFF);
    for (const auto& w : got.windows)
        if (w) {
            EXPECT_GT(w->width, 0);
            EXPECT_GT(w->height, 0);
        }
    // Whatever garbage produced must itself round-trip through the writer and reader unchanged.
    EXPECT_EQ(ParseSettings(FormatSettings(got)), got);
}

TEST(SettingsFile, WriteThenReadAndFailedWriteKeepsTheOldFile) {
    TempDir dir;
    const auto file = dir / kSettingsFileName;
    // No file yet: the read reports failure instead of returning the defaults.
    EXPECT_FALSE(ReadSettingsFile(file, SettingsData{}).has_value());
    ASSERT_TRUE(WriteSettingsFile(file, Changed()));
    EXPECT_EQ(ReadBytes(file), FormatSettings(Changed()));
    EXPECT_EQ(ReadSettingsFile(file, SettingsData{}), Changed());
    // A folder that does not exist cannot take the file; nothing is created.
    EXPECT_FALSE(WriteSettingsFile(dir / "missing" / kSettingsFileName, SettingsData{}));
    // The writer does not create missing folders.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(SettingsFile, FailedReplaceLeavesTheOldBytes) {
    TempDir dir;
    // A name so long that the temporary file beside it cannot be named.
    const auto file = dir / std::string(250, 's');
    WriteBytes(file, "old");
    EXPECT_FALSE(WriteSettingsFile(file, Changed()));
    EXPECT_EQ(ReadBytes(file), "old");
}

TEST(SettingsHelpers, ExamTypeBeyondTheCatalogueSelectsTheFirst) {
    const struct {
        int position, count, expected;
    } cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 0}, {-1, 3, 0}, {0, 0, 0}, {5, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampExamType(c.position, c.count), c.expected) << c.position << "/" << c.count;
}

} // namespace
} // namespace vexamo

/*
 * Unit tests of the options file: the rounding of adapted seconds, round trips of a line through
 * FormatOptionsLine and ParseOptionsLine, how odd lines are read, and how saving one user rewrites
 * the file while other lines and unknown fields are kept. The file tests each work in a fresh
 * temporary folder.
 */
#include "practice/TestWindowOptionsFile.h"

#include "TempDir.h"
#include "platform/DataFolderFiles.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {

// For example, 5 minutes at +25 gives 300 * 125 = 37500, and (37500 + 99) / 100 = 375. Zero
// minutes stays 0 at any percentage, and NoLimit has no seconds.
TEST(TestWindowOptionsFile, AdaptedTimeOfALimit) {
    const struct {
        int minutes;
        TimeAdaptation adaptation;
        std::optional<int> seconds;
    } cases[] = {
        {10, TimeAdaptation::None, 600},   {10, TimeAdaptation::Plus25, 750},
        {10, TimeAdaptation::Plus50, 900}, {10, TimeAdaptation::Plus100, 1200},
        {10, TimeAdaptation::NoLimit, {}}, {5, TimeAdaptation::Plus25, 375},
        {1, TimeAdaptation::Plus25, 75},   {90, TimeAdaptation::Plus100, 10800},
        {0, TimeAdaptation::Plus50, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdaptedSeconds(c.minutes, c.adaptation), c.seconds)
            << c.minutes << " " << static_cast<int>(c.adaptation);
}

// The name has a space and non-ASCII letters and still comes back whole, since only tabs separate
// fields. shuffleAnswers is set opposite to highContrast, so two swapped fields would fail the
// test.
TEST(TestWindowOptionsFile, EveryOptionSurvivesItsLine) {
    for (TimeAdaptation adaptation :
         {TimeAdaptation::None, TimeAdaptation::Plus25, TimeAdaptation::Plus50,
          TimeAdaptation::Plus100, TimeAdaptation::NoLimit}) {
        for (bool contrast : {false, true}) {
            TestWindowOptions options;
            options.timeAdaptation = adaptation;
            options.highContrast = contrast;
            options.shuffleAnswers = !contrast;
            const auto back = ParseOptionsLine(FormatOptionsLine("José María", options));
            ASSERT_TRUE(back);
            EXPECT_EQ(back->first, "José María");
            EXPECT_EQ(back->second.timeAdaptation, adaptation);
            EXPECT_EQ(back->second.highContrast, contrast);
            EXPECT_EQ(back->second.shuffleAnswers, !contrast);
            EXPECT_FALSE(back->second.allowGoingBack);
        }
    }
    EXPECT_EQ(FormatOptionsLine("ana", {}),
              "ana\ttiempo=0\tcontraste=0\tatras=0\tbarajar=0\tseguridad=0");
}

// "37" is no known tiempo value, so None stays. "contraste" has no '=' and is skipped, "nuevo" is
// unknown, and the trailing '\r' is removed before splitting.
TEST(TestWindowOptionsFile, OddLinesReadAsDefaultsOrNotAtAll) {
    EXPECT_FALSE(ParseOptionsLine(""));
    EXPECT_FALSE(ParseOptionsLine("\ttiempo=50"));
    const auto odd = ParseOptionsLine("ana\ttiempo=37\tcontraste\tnuevo=3\r");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->first, "ana");
    EXPECT_EQ(odd->second.timeAdaptation, TimeAdaptation::None);
    EXPECT_FALSE(odd->second.highContrast);
}

// The first load happens before any file exists, so it gives the defaults. The written file then
// holds a line that is not an options line and a field this version does not know.
TEST(TestWindowOptionsFile, SavingOneUserKeepsTheOthersAndUnknownFields) {
    testing::TempDir dir;
    const auto path = dir.Path() / kTestOptionsFileName;
    EXPECT_EQ(LoadTestWindowOptions(dir.Path(), "ana").timeAdaptation, TimeAdaptation::None);
    ASSERT_TRUE(WriteFileAtomically(path,
                                    "luis\ttiempo=100\n"
                                    "una línea rara\n"
                                    "ana\ttiempo=25\tfuturo=7\n",
                                    std::filesystem::perms::owner_all));
    EXPECT_EQ(LoadTestWindowOptions(dir.Path(), "ana").timeAdaptation, TimeAdaptation::Plus25);
    TestWindowOptions options;
    options.timeAdaptation = TimeAdaptation::NoLimit;
    options.highContrast = true;
    std::string error;
    ASSERT_TRUE(SaveTestWindowOptions(dir.Path(), "ana", options, &error)) << error;
    // "*invitado*" has no line yet, so its line goes after all the others.
    ASSERT_TRUE(SaveTestWindowOptions(dir.Path(), "*invitado*", {}, &error)) << error;
    // ana's line stays in its place with all five fields, followed by futuro=7; luis's line and
    // the odd line are unchanged.
    EXPECT_EQ(*ReadWholeFile(path),
              "luis\ttiempo=100\n"
              "una línea rara\n"
              "ana\ttiempo=sinlimite\tcontraste=1\tatras=0\tbarajar=0\tseguridad=0\tfuturo=7\n"
              "*invitado*\ttiempo=0\tcontraste=0\tatras=0\tbarajar=0\tseguridad=0\n");
    const TestWindowOptions ana = LoadTestWindowOptions(dir.Path(), "ana");
    EXPECT_EQ(ana.timeAdaptation, TimeAdaptation::NoLimit);
    EXPECT_TRUE(ana.highContrast);
    EXPECT_EQ(LoadTestWindowOptions(dir.Path(), "luis").timeAdaptation, TimeAdaptation::Plus100);
    EXPECT_EQ(OptionsUserKey("", false), "*invitado*");
    EXPECT_EQ(OptionsUserKey("", true), "*administrador*");
    EXPECT_EQ(OptionsUserKey("ana", false), "ana");
}

// The folder is missing, so the atomic write fails and the Spanish message is set.
TEST(TestWindowOptionsFile, AFolderThatCannotBeWrittenGivesAMessage) {
    testing::TempDir dir;
    std::string error;
    EXPECT_FALSE(SaveTestWindowOptions(dir.Path() / "no existe", "ana", {}, &error));
    EXPECT_NE(error.find("No se pudieron guardar las opciones del test"), std::string::npos);
}

} // namespace
} // namespace vexamo

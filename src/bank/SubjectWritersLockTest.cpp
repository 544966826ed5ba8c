// Every writer of a subject's files holds the catalogue's exclusive lock around the whole of its
// write: at any point inside it another process can take neither lock, so it never reads or
// writes the subject half written. Each writer is stopped inside its write by a hook, where a
// child process tries the lock without waiting: no timing is involved.

#include "ChildProcesses.h"
#include "TempDir.h"
#include "bank/Catalogue.h"
#include "bank/QuestionSaving.h"
#include "bank/SubjectFiles.h"
#include "bank/SubjectFill.h"
#include "bank/SubjectMerge.h"

#include <gtest/gtest.h>

#include <functional>

namespace vexamo {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

std::string Record(const std::string& text) {
    return BuildQuestionRecord({text, {"a", "b", "c", "d"}, "a"});
}

// Whether another process can take the catalogue's lock of `kind` now, without waiting.
bool OtherProcessCanLock(const fs::path& catalogueFile, FileLock::Kind kind) {
    return testing::RunInChild(
               [&] { return FileLock(catalogueFile, kind, false).Held() ? 0 : 1; }) == 0;
}

// Runs `during` at every write of the question file or the index.
class WatchedWrites : public FileWrites {
  public:
    explicit WatchedWrites(std::function<void()> during) : during_(std::move(during)) {}
    bool WriteAt(const RawFile& file, std::int64_t offset, const void* data,
                 std::size_t size) override {
        during_();
        return FileWrites::WriteAt(file, offset, data, size);
    }
    bool CatalogueChange(const std::function<bool()>& change) override {
        during_();
        return change();
    }

  private:
    std::function<void()> during_;
};

class SubjectWritersLock : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(catalogue.LoadOrCreate());
        ASSERT_TRUE(catalogue.AddSubject("Historia", 0)) << catalogue.ErrorString();
        ASSERT_TRUE(catalogue.AddSubject("Vacía", 0)) << catalogue.ErrorString();
        ASSERT_TRUE(catalogue.LoadCatalogue());
        historia = catalogue.FindSubject("Historia");
        vacia = catalogue.FindSubject("Vacía");
        EditorSubject target{PathsOf(catalogue, historia), historia, 0, 0};
        ASSERT_TRUE(SaveQuestion(target, {"Primera", {"a", "b", "c", "d"}, "a"}, catalogue).ok());
        ASSERT_TRUE(catalogue.LoadCatalogue());
    }
    // Inside a writer: both locks are shut to another process.
    void ExpectShutOut(const char* where) {
        ++checks;
        EXPECT_FALSE(OtherProcessCanLock(catalogue.FilePath(), FileLock::Kind::Shared)) << where;
        EXPECT_FALSE(OtherProcessCanLock(catalogue.FilePath(), FileLock::Kind::Exclusive)) << where;
    }
    // Once a writer is over, nothing is left held.
    void ExpectFree() {
        EXPECT_TRUE(OtherProcessCanLock(catalogue.FilePath(), FileLock::Kind::Exclusive));
    }

    TempDir dir;
    Catalogue catalogue{dir.Path()};
    int historia = -1;
    int vacia = -1;
    int checks = 0;
};

TEST_F(SubjectWritersLock, TheEditorHoldsItFromTheFilesToTheCatalogueCount) {
    EditorSubject target{PathsOf(catalogue, historia), historia, 1, 1};
    const SaveResult saved =
        SaveQuestion(target, {"Segunda", {"a", "b", "c", "d"}, "b"}, [&](int s, std::uint32_t n) {
            // The question and its index entry are written, the count is not yet.
            ExpectShutOut("before the catalogue count");
            return catalogue.WriteQuestionCount(s, n); // takes the lock again: no wait
        });
    ASSERT_TRUE(saved.ok()) << saved.message;
    EXPECT_EQ(checks, 1);
    ExpectFree();
    ASSERT_TRUE(catalogue.LoadCatalogue());
    EXPECT_EQ(catalogue.subjects[static_cast<std::size_t>(historia)].QuestionCount(), 2u);
}

TEST_F(SubjectWritersLock, AMergeHoldsItFromStartToItsLastSlice) {
    WatchedWrites files([&] { ExpectShutOut("inside a slice"); });
    SubjectMerge merge(catalogue, historia, files);
    QuestionSet set;
    for (const char* text : {"Nueva 1", "Nueva 2", "Nueva 3"}) {
        set.starts.push_back(static_cast<std::uint32_t>(set.bytes.size()));
        set.bytes += Record(text);
    }
    ASSERT_TRUE(merge.Start(std::move(set))) << merge.Error();
    ExpectShutOut("after the start");
    ASSERT_TRUE(merge.Step(2)) << merge.Error();
    ExpectShutOut("between two slices");
    ASSERT_TRUE(merge.Step(2)) << merge.Error();
    ASSERT_TRUE(merge.Done());
    // Two slices of three writes (questions, entries, count) and a catalogue change each.
    EXPECT_GE(checks, 2 + 2 * 4);
    ExpectFree();
    EXPECT_EQ(IndexCount(PathsOf(catalogue, historia)), 4u);
}

TEST_F(SubjectWritersLock, AMergeThatEndsOtherwiseLetsItGo) {
    const struct {
        const char* what;
        std::function<void(SubjectMerge&)> end;
    } cases[] = {
        {"cancelled", [](SubjectMerge& merge) { merge.Cancel(); }},
        {"refused", [](SubjectMerge& merge) { merge.Refuse("No se puede leer."); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SubjectMerge merge(catalogue, historia);
        QuestionSet set;
        set.starts = {0};
        set.bytes = Record(std::string("Otra ") + c.what);
        ASSERT_TRUE(merge.Start(std::move(set))) << merge.Error();
        c.end(merge);
        EXPECT_TRUE(merge.Failed());
        ExpectFree();
    }
    // A merge that cannot start holds nothing either.
    SubjectMerge missing(catalogue, 7);
    EXPECT_FALSE(missing.Start(QuestionSet{Record("X"), {0}, {}}));
    ExpectFree();
}

TEST_F(SubjectWritersLock, WritersCallingWritersTakeItAgainWithoutWaiting) {
    // Each of these takes the lock and calls others that take it too (the catalogue count, the
    // index rebuild, the cut of an unindexed tail): a second lock of the same thread would
    // wait for itself forever.
    const FileLock outer = catalogue.WriteLock();
    ASSERT_TRUE(outer.Held());
    std::string why;
    EXPECT_TRUE(FillEmptySubject(catalogue, vacia, {Record("Llena"), {0}}, why)) << why;
    EXPECT_TRUE(RebuildIndex(catalogue, historia));
    EXPECT_TRUE(RepairSubjectFiles(catalogue, historia).has_value());
    ClearAsked(PathsOf(catalogue, historia));
    MarkAsked(PathsOf(catalogue, historia), 0);
    EXPECT_TRUE(IsAsked(PathsOf(catalogue, historia), 0));
    ExpectShutOut("inside the outer lock");
    ASSERT_TRUE(catalogue.LoadCatalogue());
    EXPECT_EQ(catalogue.subjects[static_cast<std::size_t>(vacia)].QuestionCount(), 1u);
}

} // namespace
} // namespace vexamo

// A merge killed with SIGKILL at chosen points of its slices, in a child process: whatever the
// kill leaves, the next merge or the repair brings the subject back to files that every reader
// of the stored formats accepts, and merging the file again completes it.

#include "bank/SubjectMerge.h"

#include "ExchangeTestSupport.h"
#include "bank/SubjectFiles.h"
#include "mtr/SubjectExchange.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace vexamo {
namespace {
namespace fs = std::filesystem;
using testing::DataFolderFixture;
using testing::IndexFor;
using testing::Join;
using testing::ReadBytes;
using testing::Rec4;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteBytes;

// Tells the parent through `ready` when the merge reaches its k-th change of the disk (counted
// from 1), then waits there to be killed. With `half`, half the bytes of that write go out
// first, as when the kill lands inside write(2).
class StopAtChange : public FileWrites {
  public:
    StopAtChange(int k, bool half, int ready) : k_(k), half_(half), ready_(ready) {}

    bool WriteAt(const RawFile& file, std::int64_t offset, const void* data,
                 std::size_t size) override {
        if (++count_ == k_) {
            if (half_)
                FileWrites::WriteAt(file, offset, data, size / 2);
            WaitForTheKill();
        }
        return FileWrites::WriteAt(file, offset, data, size);
    }
    bool Sync(const RawFile& file) override {
        if (++count_ == k_)
            WaitForTheKill();
        return FileWrites::Sync(file);
    }
    bool CatalogueChange(const std::function<bool()>& change) override {
        if (++count_ == k_)
            WaitForTheKill();
        return change();
    }

  private:
    void WaitForTheKill() {
        const char byte = 'k';
        if (::write(ready_, &byte, 1) != 1)
            ::_exit(4);
        for (;;)
            ::pause();
    }
    int k_;
    bool half_;
    int ready_;
    int count_ = 0;
};

const std::vector<std::string> kExisting = {Rec4("Primera"), Rec4("Segunda", 'b'), Rec4("Tercera")};
// Slices of three: N0 N1 | N2 N3 | N4 N5 N6 | N7 are new, two questions the subject holds.
const std::vector<std::string> kIncoming = {
    Rec4("Nueva 0"), kExisting[1],    Rec4("Nueva 1"), Rec4("Nueva 2"), Rec4("Nueva 3"),
    kExisting[0],    Rec4("Nueva 4"), Rec4("Nueva 5"), Rec4("Nueva 6"), Rec4("Nueva 7")};
constexpr std::uint32_t kSlice = 3;

std::string Expected() {
    std::string all = Join(kExisting);
    for (const std::string& q : kIncoming)
        if (all.find(q) == std::string::npos)
            all += q;
    return all;
}

// Forks a child that merges `mtr` into subject `s` and kills it with SIGKILL when it reaches
// change k. False when the child did not die that way.
::testing::AssertionResult MergeAndKill(const fs::path& data, int s, const fs::path& mtr, int k,
                                        bool half) {
    int ready[2];
    if (::pipe(ready) != 0)
        return ::testing::AssertionFailure() << "pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return ::testing::AssertionFailure() << "fork";
    if (pid == 0) {
        ::close(ready[0]);
        Catalogue catalogue(data);
        StopAtChange files(k, half, ready[1]);
        SubjectMerge merge(catalogue, s, files);
        if (!catalogue.LoadCatalogue() || !StartMerge(merge, mtr))
            ::_exit(2);
        while (!merge.Done())
            if (!merge.Step(kSlice))
                ::_exit(2);
        ::_exit(3); // finished without reaching change k
    }
    ::close(ready[1]);
    char byte = 0;
    const bool reached = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (reached)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!reached || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return ::testing::AssertionFailure()
               << "the child was not killed at change " << k << " (status " << status << ")";
    return ::testing::AssertionSuccess();
}

// The subject as every reader of the stored formats wants it: index, catalogue and question
// file agree, nothing follows the last question, and its export is a .mtr file whose every
// record passes the format's checks.
void ExpectSound(Catalogue& catalogue, int s, const TempDir& out) {
    ASSERT_TRUE(catalogue.LoadCatalogue());
    const SubjectPaths paths = PathsOf(catalogue, s);
    const std::uint32_t count = catalogue.subjects[static_cast<std::size_t>(s)].QuestionCount();
    const std::string index = ReadBytes(paths.indexFile);
    EXPECT_EQ(index.size(), 4 + 4 * std::size_t{count});
    EXPECT_EQ(testing::GetLE32(index, 0), count);
    EXPECT_EQ(IndexedEnd(paths), static_cast<std::int64_t>(fs::file_size(paths.questionFile)));
    const fs::path mtr = out / "comprobada.mtr";
    ASSERT_EQ(ExportSubject(catalogue, s, mtr), 1);
    MtrContents contents;
    std::string why;
    EXPECT_TRUE(ReadMtr(mtr, contents, why)) << why;
    EXPECT_EQ(contents.questions.Count(), count);
}

struct KillPoint {
    const char* what;
    int change; // 7 changes a slice: questions, sync, entries, sync, count, sync, catalogue
    bool half;
    bool leavesUnindexedQuestions;
    bool nextMergeGoesOn; // false: the merge asks for the repair first
};

const KillPoint kKillPoints[] = {
    {"half-way through the first slice's questions", 1, true, true, true},
    {"after the questions, before their index entries", 3, false, true, true},
    {"half-way through the index entries", 3, true, true, false},
    {"before the index count", 5, false, true, false},
    {"before the catalogue count", 7, false, false, false},
    {"between two slices", 8, false, false, true},
    {"half-way through the third slice's questions", 15, true, true, true},
};

TEST(SubjectMergeKilled, TheNextMergeOrTheRepairLeavesASoundSubject) {
    for (const KillPoint& point : kKillPoints) {
        for (const bool repairFirst : {false, true}) {
            SCOPED_TRACE(std::string(point.what) + (repairFirst ? ", repaired" : ", merged again"));
            DataFolderFixture data;
            const int s = data.AddSubject("Historia", kExisting, {true, false, true});
            TempDir out;
            const fs::path mtr = out / "Historia.mtr";
            WriteBytes(mtr, BuildMtr(SubjectRecord::Make(
                                         "Historia", static_cast<std::uint32_t>(kIncoming.size())),
                                     IndexFor(kIncoming), Join(kIncoming)));
            ASSERT_TRUE(MergeAndKill(data.dir.Path(), s, mtr, point.change, point.half));

            ASSERT_TRUE(data.catalogue.LoadCatalogue());
            const SubjectPaths paths = PathsOf(data.catalogue, s);
            const std::string left = ReadBytes(paths.questionFile);
            EXPECT_EQ(left.substr(0, Join(kExisting).size()), Join(kExisting));
            const auto end = IndexedEnd(paths);
            ASSERT_TRUE(end.has_value());
            const std::string unindexed = left.substr(static_cast<std::size_t>(*end));
            EXPECT_EQ(!unindexed.empty(), point.leavesUnindexedQuestions);

            if (point.nextMergeGoesOn) {
                // Catalogue and index agree, so nothing else notices the bytes after the last
                // question: the export leaves them out.
                const fs::path early = out / "antes.mtr";
                ASSERT_EQ(ExportSubject(data.catalogue, s, early), 1);
                MtrContents contents;
                std::string why;
                EXPECT_TRUE(ReadMtr(early, contents, why)) << why;
            }
            if (repairFirst) {
                const auto cut = RepairSubjectFiles(data.catalogue, s);
                ASSERT_TRUE(cut.has_value());
                EXPECT_EQ(cut->bytes, static_cast<std::int64_t>(unindexed.size()));
                ExpectSound(data.catalogue, s, out);
            } else if (!point.nextMergeGoesOn) {
                const auto before = Snapshot(data.dir.Path());
                SubjectMerge refused(data.catalogue, s);
                EXPECT_FALSE(StartMerge(refused, mtr));
                EXPECT_EQ(Snapshot(data.dir.Path()), before);
                ASSERT_TRUE(RepairSubjectFiles(data.catalogue, s).has_value());
            }

            SubjectMerge again(data.catalogue, s);
            ASSERT_TRUE(StartMerge(again, mtr)) << again.Error();
            ASSERT_TRUE(again.Run()) << again.Error();
            if (point.nextMergeGoesOn && !repairFirst) {
                // The next merge cut what the kill left and kept every flag it found.
                EXPECT_TRUE(IsAsked(paths, 0));
                EXPECT_FALSE(IsAsked(paths, 1));
                EXPECT_TRUE(IsAsked(paths, 2));
            }
            ExpectSound(data.catalogue, s, out);
            // Every new question once, after the old ones, whatever the kill had written.
            EXPECT_EQ(ReadBytes(paths.questionFile), Expected());
            if (!unindexed.empty())
                EXPECT_EQ(ReadBytes(UnindexedTailFile(paths)), unindexed);
            else
                EXPECT_FALSE(fs::exists(UnindexedTailFile(paths)));
        }
    }
}

} // namespace
} // namespace vexamo

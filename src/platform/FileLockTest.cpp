#include "platform/FileLock.h"

#include "ChildProcesses.h"
#include "TempDir.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {
namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteBytes;

using Kind = FileLock::Kind;

// Exit status of a child that tries, without waiting, to take a lock of `kind`: 0 taken, 1 not.
int TryInOtherProcess(const fs::path& dataFile, Kind kind) {
    return RunInChild([&] { return FileLock(dataFile, kind, false).Held() ? 0 : 1; });
}

TEST(FileLock, LivesInALockFileBesideTheDataFile) {
    TempDir dir;
    const fs::path data = dir / "Vexamousers.bin";
    EXPECT_EQ(FileLock::LockFileFor(data), dir / "Vexamousers.bin.lock");
    {
        FileLock lock(data, Kind::Exclusive);
        EXPECT_TRUE(lock.Held());
        EXPECT_FALSE(fs::exists(data)) << "the data file is neither created nor opened";
    }
    EXPECT_TRUE(fs::exists(dir / "Vexamousers.bin.lock")) << "kept for the next user";
}

TEST(FileLock, ExclusiveShutsOutOtherProcessesUntilReleased) {
    TempDir dir;
    const fs::path data = dir / "Vexamodat.bin";
    {
        FileLock lock(data, Kind::Exclusive);
        ASSERT_TRUE(lock.Held());
        EXPECT_EQ(TryInOtherProcess(data, Kind::Exclusive), 1);
        EXPECT_EQ(TryInOtherProcess(data, Kind::Shared), 1);
    }
    EXPECT_EQ(TryInOtherProcess(data, Kind::Exclusive), 0);
}

TEST(FileLock, SharedLocksCoexistButKeepWritersOut) {
    TempDir dir;
    const fs::path data = dir / "Vexamodat.bin";
    { FileLock writer(data, Kind::Exclusive); } // a writer has made the lock file
    FileLock lock(data, Kind::Shared);
    ASSERT_TRUE(lock.Held());
    EXPECT_EQ(TryInOtherProcess(data, Kind::Shared), 0);
    EXPECT_EQ(TryInOtherProcess(data, Kind::Exclusive), 1);
}

TEST(FileLock, AReaderNeverCreatesTheLockFile) {
    TempDir dir;
    const fs::path data = dir / "Vexamodat.bin";
    {
        FileLock lock(data, Kind::Shared);
        EXPECT_FALSE(lock.Held());
    }
    EXPECT_FALSE(fs::exists(FileLock::LockFileFor(data)));
}

TEST(FileLock, SurvivesTheDataFileBeingReplacedByARename) {
    TempDir dir;
    const fs::path data = dir / "Vexamousers.bin";
    WriteBytes(data, "old");
    FileLock lock(data, Kind::Exclusive);
    ASSERT_TRUE(lock.Held());
    ASSERT_TRUE(WriteFileAtomically(data, "new", kHiddenFileMode));
    EXPECT_EQ(ReadBytes(data), "new");
    EXPECT_EQ(TryInOtherProcess(data, Kind::Exclusive), 1);
}

TEST(FileLock, WaitsForTheHolderToFinish) {
    TempDir dir;
    const fs::path data = dir / "counter";
    WriteBytes(data, "");
    // Each child appends under the lock what it read plus one mark; without the lock two of
    // them would read the same content and one mark would be lost.
    constexpr int kChildren = 6;
    constexpr int kRounds = 20;
    const auto statuses = testing::RunInChildren(kChildren, [&](int) {
        for (int round = 0; round < kRounds; ++round) {
            FileLock lock(data, Kind::Exclusive);
            if (!lock.Held())
                return 1;
            const auto content = ReadWholeFile(data);
            if (!content || !WriteFileAtomically(data, *content + "x", fs::perms(0644)))
                return 2;
        }
        return 0;
    });
    EXPECT_EQ(statuses, std::vector<int>(kChildren, 0));
    EXPECT_EQ(ReadBytes(data), std::string(kChildren * kRounds, 'x'));
}

TEST(FileLock, AFolderThatCannotHoldTheLockFileLeavesItUnheld) {
    TempDir dir;
    FileLock lock(dir / "no-such-folder" / "Vexamodat.bin", Kind::Exclusive);
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

} // namespace
} // namespace vexamo

#include "platform/FileLock.h"

#include "ChildProcesses.h"
#include "TempDir.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <thread>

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
    // In this thread a reader may read again, but a writer would wait for this very thread:
    // it is refused at once instead.
    {
        FileLock nestedReader(data, Kind::Shared, false);
        EXPECT_TRUE(nestedReader.Held());
    }
    FileLock writer(data, Kind::Exclusive, true);
    EXPECT_FALSE(writer.Held());
    EXPECT_EQ(TryInOtherProcess(data, Kind::Shared), 0);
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

TEST(FileLock, IsReentrantInOneThreadAndTheOuterLockOutlivesTheInnerOnes) {
    // A writer holding the exclusive lock calls others that take it again, by another path
    // to the same file too: each is held at once (a second descriptor would wait for this
    // thread forever), and only the outer lock's end lets another process in.
    TempDir dir;
    const fs::path data = dir / "Vexamodat.bin";
    const fs::path samePlace = dir / "." / "Vexamodat.bin";
    {
        FileLock outer(data, Kind::Exclusive);
        ASSERT_TRUE(outer.Held());
        for (const Kind inner : {Kind::Exclusive, Kind::Shared}) {
            {
                FileLock again(samePlace, inner, false);
                EXPECT_TRUE(again.Held());
                FileLock deeper(data, Kind::Exclusive, false);
                EXPECT_TRUE(deeper.Held());
            }
            EXPECT_EQ(TryInOtherProcess(data, Kind::Shared), 1) << "the outer lock still holds";
        }
        // Another thread is shut out as another process is.
        bool otherThread = true;
        std::thread([&] { otherThread = FileLock(data, Kind::Shared, false).Held(); }).join();
        EXPECT_FALSE(otherThread);
    }
    EXPECT_EQ(TryInOtherProcess(data, Kind::Exclusive), 0);
    // The lock of another file is a lock of its own.
    FileLock first(data, Kind::Exclusive);
    FileLock other(dir / "Vexamousers.bin", Kind::Exclusive);
    EXPECT_TRUE(other.Held());
    EXPECT_EQ(TryInOtherProcess(dir / "Vexamousers.bin", Kind::Exclusive), 1);
}

TEST(FileLock, AFolderThatCannotHoldTheLockFileLeavesItUnheld) {
    TempDir dir;
    FileLock lock(dir / "no-such-folder" / "Vexamodat.bin", Kind::Exclusive);
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

} // namespace
} // namespace vexamo

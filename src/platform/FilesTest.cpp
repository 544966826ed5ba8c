/*
 * Tests the file helpers in a temporary folder. Atomic replacement must change content and mode
 * and leave one entry behind, and a failing writer must leave the target untouched. A missing
 * folder must make every helper fail, and whole-file reads must cover large, empty and size-less
 * files.
 */
#include "platform/Files.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {
namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(Files, AtomicWriteReplacesContentAndSetsMode) {
    TempDir dir;
    const auto target = dir / "f.bin";
    WriteBytes(target, "old");
    // The view is given length 5, so the embedded NUL and the byte after it are written too.
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("new\0x", 5), kHiddenFileMode));
    EXPECT_EQ(ReadBytes(target), std::string("new\0x", 5));
    EXPECT_EQ(*FileMode(target), kHiddenFileMode);
    // A single entry means the temporary file was renamed away rather than left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(Files, FailingWriterLeavesTargetAndNoTemporary) {
    TempDir dir;
    const auto target = dir / "f.bin";
    WriteBytes(target, "keep");
    EXPECT_FALSE(ReplaceFileAtomically(target, kHiddenFileMode, [](FileSink& sink) {
        sink.Write("partial");
        return false;
    }));
    EXPECT_EQ(ReadBytes(target), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(Files, MissingFolderFails) {
    TempDir dir;
    EXPECT_FALSE(WriteFileAtomically(dir / "no" / "f.bin", "x", kHiddenFileMode));
    EXPECT_FALSE(FileMode(dir / "no").has_value());
    EXPECT_FALSE(ReadWholeFile(dir / "no").has_value());
}

TEST(Files, ReadWholeFileGivesEveryByteOfLargeEmptyAndSizelessFiles) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 3 * 1024 * 1024 + 7; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    WriteBytes(dir / "large.bin", bytes);
    EXPECT_EQ(ReadWholeFile(dir / "large.bin"), bytes);
    WriteBytes(dir / "empty.bin", "");
    EXPECT_EQ(ReadWholeFile(dir / "empty.bin"), std::string());
    // The kernel reports no size for these, yet they have content.
    const std::optional<std::string> status = ReadWholeFile("/proc/self/status");
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->find("Name:"), std::string::npos);
}

TEST(Files, Cp1252NamesBecomeUtf8Paths) {
    EXPECT_EQ(PathFromCp1252("/d", "Geograf\xED"
                                   "a")
                  .string(),
              "/d/Geografía");
}

} // namespace
} // namespace vexamo

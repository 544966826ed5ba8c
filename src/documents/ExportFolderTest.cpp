/*
 * Checks the export folders: creation gives distinct, empty, owner-only folders directly under the
 * root and fails when the root is missing. Clean-up, driven by a table of cases, removes only real
 * folders carrying the prefix whose write time lies more than a day before the given now. Each
 * test uses a TempDir of its own as root and ages entries by setting their write time back from
 * one fixed now, so the lifetime comparison is exact.
 */
#include "documents/ExportFolder.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

namespace vexamo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;
using testing::WriteBytes;

const std::string kPrefix(kExportFolderPrefix);

TEST(ExportFolder, IsPrivateFreshAndUnderTheRoot) {
    TempDir root;
    const std::optional<fs::path> first = CreateExportFolder(root.Path());
    const std::optional<fs::path> second = CreateExportFolder(root.Path());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const fs::path& folder : {*first, *second}) {
        EXPECT_EQ(folder.parent_path(), root.Path());
        EXPECT_TRUE(folder.filename().string().starts_with(kPrefix)) << folder;
        EXPECT_TRUE(fs::is_directory(folder));
        // Masking with perms::all keeps only the nine rwx bits, so the check demands exactly 0700.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

TEST(ExportFolder, CannotBeMadeInAMissingRoot) {
    TempDir root;
    EXPECT_FALSE(CreateExportFolder(root / "nowhere"));
}

// What the clean-up does with one entry of the temporary location, by kind, name and age.
struct CleanCase {
    const char* label;
    const char* name;
    enum Kind { Folder, File, LinkToFolder } kind;
    std::chrono::hours age;
    bool removed;
};

class CleanOldExportFoldersTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanOldExportFoldersTest, RemovesOnlyOurFoldersOlderThanADay) {
    const CleanCase& c = GetParam();
    TempDir root;
    TempDir outside; // what a link points at: must survive whatever happens
    WriteBytes(outside / "keep.txt", "x");
    const fs::path entry = root / c.name;
    switch (c.kind) {
    case CleanCase::Folder:
        fs::create_directory(entry);
        // A file inside makes the removal recursive, as an export folder holds the document.
        WriteBytes(entry / std::string(kExportFileName), "{\\rtf1}");
        break;
    case CleanCase::File:
        WriteBytes(entry, "x");
        break;
    case CleanCase::LinkToFolder:
        fs::create_directory_symlink(outside.Path(), entry);
        break;
    }
    const fs::file_time_type now = fs::file_time_type::clock::now();
    // A link gets its age on the target, since last_write_time follows links; the clean-up must
    // still skip it, because lstat sees a link rather than a folder.
    if (c.kind != CleanCase::LinkToFolder)
        fs::last_write_time(entry, now - c.age);
    else
        fs::last_write_time(outside.Path(), now - c.age);

    const int removed = CleanOldExportFolders(root.Path(), now);

    EXPECT_EQ(removed, c.removed ? 1 : 0) << c.label;
    // symlink_status tests the entry itself, so a surviving link counts as present even if its
    // target were gone.
    EXPECT_EQ(fs::exists(fs::symlink_status(entry)), !c.removed) << c.label;
    EXPECT_TRUE(fs::exists(outside / "keep.txt")) << c.label;
}

// Labels contain spaces and commas, which gtest rejects in names, so each case is named by its
// index and the label is printed on failure. The 25h and 23h cases straddle the 24h lifetime: 25h
// gives now minus changed of 25h, above 24h, so it goes.
INSTANTIATE_TEST_SUITE_P(
    Entries, CleanOldExportFoldersTest,
    ::testing::Values(
        CleanCase{"ours, two days old", "vexamo-documento-abc123", CleanCase::Folder, 48h, true},
        CleanCase{"ours, just over a day", "vexamo-documento-abc123", CleanCase::Folder, 25h, true},
        CleanCase{"ours, still in use today", "vexamo-documento-abc123", CleanCase::Folder, 23h,
                  false},
        CleanCase{"someone else's folder", "otro-programa-abc123", CleanCase::Folder, 48h, false},
        CleanCase{"a file named like ours", "vexamo-documento-abc123", CleanCase::File, 48h, false},
        CleanCase{"a link named like ours", "vexamo-documento-abc123", CleanCase::LinkToFolder, 48h,
                  false}),
    [](const ::testing::TestParamInfo<CleanCase>& info) { return std::to_string(info.index); });

TEST(ExportFolder, CleaningLeavesFreshFoldersBesideTheOldOnes) {
    TempDir root;
    const fs::file_time_type now = fs::file_time_type::clock::now();
    std::set<fs::path> fresh;
    for (int i = 0; i < 3; ++i) {
        const std::optional<fs::path> folder = CreateExportFolder(root.Path());
        ASSERT_TRUE(folder);
        // Only the middle one of three folders is aged (30h), so exactly one is removed and the
        // other two remain as the root's only entries.
        if (i == 1)
            fs::last_write_time(*folder, now - 30h);
        else
            fresh.insert(*folder);
    }
    EXPECT_EQ(CleanOldExportFolders(root.Path(), now), 1);
    std::set<fs::path> left;
    for (const auto& entry : fs::directory_iterator(root.Path()))
        left.insert(entry.path());
    EXPECT_EQ(left, fresh);
}

TEST(ExportFolder, CleaningAMissingRootDoesNothing) {
    TempDir root;
    // The failing directory_iterator makes the clean-up return 0 instead of throwing.
    EXPECT_EQ(CleanOldExportFolders(root / "nowhere", fs::file_time_type::clock::now()), 0);
}

} // namespace
} // namespace vexamo

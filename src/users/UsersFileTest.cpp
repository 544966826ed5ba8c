/*
 * Checks TArchivoVexamousers against plain content built byte by byte here, so the layout under
 * test is the one these helpers spell out: a 32-byte header, an 8-byte directory entry per user,
 * then one 64-byte record per user, each followed by its history area. Fixtures are encrypted by
 * the libcrypto reference and not by the class, and ExpectStored decrypts the file the same way,
 * so both the writer and the reader are checked against that reference. Each test gets a fresh
 * temporary folder and an object opened on a path there. The damage tests patch fields at fixed
 * offsets of a two-user layout, and the last tests run several objects or child processes on one
 * file.
 */
#include "users/UsersFile.h"

#include "ChildProcesses.h"
#include "TempDir.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "users/LibcryptoReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace vexamo {
namespace {

using testing::GetLE32;
using testing::Hex;
using testing::LibcryptoEde;
using testing::PutLE32;
using testing::ReadBytes;
using testing::TempDir;
using testing::WithFinalBlock;
using testing::WriteBytes;
namespace fs = std::filesystem;

// --- Hand-built plain content ----------------------------------------------------------------

std::string Header(std::uint32_t userCount, std::string_view admin) {
    // The user count sits at 0 and the administrator password length at 4, both little-endian,
    // with the password from 8; the rest stays zero, so the password has 24 bytes of room within
    // the 32-byte header.
    std::string h(32, '\0');
    PutLE32(h, 0, userCount);
    PutLE32(h, 4, static_cast<std::uint32_t>(admin.size()));
    h.replace(8, admin.size(), admin);
    return h;
}

// The record's offset in the plain content, then the size of its history area, each as a 32-bit
// little-endian value.
std::string Entry(std::uint32_t recordOffset, std::uint32_t historyBytes) {
    std::string e;
    PutLE32(e, 0, recordOffset);
    PutLE32(e, 4, historyBytes);
    return e;
}

// Each result takes three bytes (presented, right, wrong) with no separator; the list ends at the
// end of the area or at an entry whose first byte is 255.
std::string History(std::initializer_list<HistoryEntry> entries) {
    std::string s;
    for (const auto& e : entries) {
        s.push_back(static_cast<char>(e.presented));
        s.push_back(static_cast<char>(e.right));
        s.push_back(static_cast<char>(e.wrong));
    }
    return s;
}

struct Rec {
    std::string name;
    std::string password;
    std::string history; // entry bytes; the rest of the area is 0xFF
    // Size of the whole history area; 16 is what AddUser gives a new user.
    std::uint32_t historyBytes = 16;
};

std::string Record(const Rec& r) {
    // The area starts as 0xFF so unused space reads as the end marker, while the fixed 64 bytes
    // are zeroed first.
    std::string s(64 + r.historyBytes, '\xFF');
    std::fill(s.begin(), s.begin() + 64, '\0');
    // The name length is at 0 with the name from 4, and the password length at 32 with the
    // password from 36, so each text has 28 bytes of room.
    PutLE32(s, 0, static_cast<std::uint32_t>(r.name.size()));
    s.replace(4, r.name.size(), r.name);
    PutLE32(s, 32, static_cast<std::uint32_t>(r.password.size()));
    s.replace(36, r.password.size(), r.password);
    // The history overwrites the start of the area, so it must be no longer than historyBytes or
    // the record would grow past its stated size.
    s.replace(64, r.history.size(), r.history);
    return s;
}

// Header, directory and records laid out one after the other.
std::string Layout(std::string_view admin, const std::vector<Rec>& records) {
    std::string s = Header(static_cast<std::uint32_t>(records.size()), admin);
    // The first record starts right after the directory, at 32 + 8 × users: 48 for two users.
    std::uint32_t offset = 32 + 8 * static_cast<std::uint32_t>(records.size());
    for (const auto& r : records) {
        s += Entry(offset, r.historyBytes);
        // Each record takes 64 + historyBytes, so two users with 16-byte areas start at 48 and
        // 128.
        offset += 64 + r.historyBytes;
    }
    for (const auto& r : records)
        s += Record(r);
    return s;
}

std::vector<std::string> FolderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorted so the comparison does not depend on the order the directory iterator returns.
    std::sort(names.begin(), names.end());
    return names;
}

class UsersFileTest : public ::testing::Test {
  protected:
    // Only the path is set; no file exists until a test creates one or writes a fixture.
    UsersFileTest() { users.OpenUsersFile(file); }

    // Writes plain content encrypted by libcrypto, not by our writer.
    void WriteFixture(std::string_view plain) {
        // WithFinalBlock appends the counted final block that StoredPlain checks; the true flag
        // makes LibcryptoEde encrypt, where StoredPlain passes false to decrypt.
        WriteBytes(file, LibcryptoEde(UsersFileKey(), WithFinalBlock(std::string(plain)), true));
        ::chmod(file.c_str(), 0600);
        // Reopening drops whatever the object had loaded, so the next call reads this fixture.
        users.OpenUsersFile(file); // the buffer turns stale
    }

    // The file's plain content as libcrypto decrypts it, checked for its counted final block.
    std::string StoredPlain() {
        const std::string raw = LibcryptoEde(UsersFileKey(), ReadBytes(file), false);
        EXPECT_GE(raw.size(), 8u);
        // The last byte counts how many content bytes the final 8-byte block holds, 0 to 7.
        const auto count = static_cast<std::size_t>(raw.back());
        EXPECT_LE(count, 7u);
        // The content is everything before the final block plus the counted bytes: a 40-byte file
        // with a count of 0 gives 32 bytes, a 16-byte one with a count of 3 gives 11.
        const std::size_t length = raw.size() - 8 + count;
        // After the content the final block must hold only zero padding and the count.
        EXPECT_EQ(raw.substr(length), std::string(7 - count, '\0') + static_cast<char>(count));
        return raw.substr(0, length);
    }

    // The file holds `expected`, and beside it only its lock file: no work copy is left.
    void ExpectStored(const std::string& expected) {
        // Compared as hex so a mismatch shows which byte differs.
        EXPECT_EQ(Hex(StoredPlain()), Hex(expected));
        // The lock file stays in the folder after a change; any other name there fails the test.
        EXPECT_EQ(FolderEntries(dir.Path()),
                  (std::vector<std::string>{kUsersFileName, LockName()}));
    }

    static std::string LockName() {
        // Asks FileLock for the name so the test follows the lock's own naming.
        return FileLock::LockFileFor(kUsersFileName).filename().string();
    }

    std::string DamagedMessage() const {
        return "El archivo de usuarios \"" + file.string() + "\" está dañado.";
    }

    // Every change is refused with the damaged-file message and the file stays as it was.
    void ExpectEveryWriteRefused() {
        // The encrypted bytes, not the plain content, are compared at the end.
        const std::string before = ReadBytes(file);
        // Covers each change plus CheckIntact; the second RecordResult targets bea, whose record
        // in the InconsistentLayout fixtures already holds five entries, so a sixth would have to
        // grow its area.
        const std::vector<std::pair<const char*, std::function<void()>>> writes = {
            {"AddUser", [&] { users.AddUser("dani", "d"); }},
            {"RecordResult ana", [&] { users.RecordResult("ana", 1, 1, 0); }},
            {"RecordResult bea", [&] { users.RecordResult("bea", 6, 6, 0); }},
            {"SetUserPassword", [&] { users.SetUserPassword("ana", "x"); }},
            {"SetUserProfile", [&] { users.SetUserProfile("ana", "ana2", "x"); }},
            {"SetAdminPassword", [&] { users.SetAdminPassword("x"); }},
            {"ClearHistory", [&] { users.ClearHistory("ana"); }},
            {"DeleteUser", [&] { users.DeleteUser("ana"); }},
            {"DeleteAllUsers", [&] { users.DeleteAllUsers(); }},
            {"CheckIntact", [&] { users.CheckIntact(); }},
        };
        for (const auto& [name, write] : writes) {
            try {
                // A call that returns normally is reported; any exception other than
                // EUsersFileDamaged escapes the loop and fails the test.
                write();
                ADD_FAILURE() << name << " was not refused";
            } catch (const EUsersFileDamaged& e) {
                EXPECT_EQ(std::string(e.what()), DamagedMessage()) << name;
            }
        }
        EXPECT_EQ(ReadBytes(file), before);
    }

    TempDir dir;
    fs::path file = dir / kUsersFileName;
    TArchivoVexamousers users;
};

// --- Creation and users ----------------------------------------------------------------------

TEST_F(UsersFileTest, CreateWritesTheBareHeaderOwnerOnly) {
    users.CreateUsersFile(file, "secreto");
    std::string expected(32, '\0');
    // The password length 7 goes in byte 4; the user count at 0 stays zero.
    expected[4] = 7;
    expected.replace(8, 7, "secreto");
    ExpectStored(expected);
    // 32 content bytes plus one 8-byte final block with a count of 0 give 40 bytes.
    EXPECT_EQ(ReadBytes(file).size(), 40u);
    // A created file gets kHiddenFileMode, whereas in-place changes to an existing file keep its
    // bits.
    EXPECT_EQ(*FileMode(file), kHiddenFileMode);
    EXPECT_TRUE(users.ListUsers().empty());
    EXPECT_EQ(users.GetAdminPassword(), "secreto");
    // The loaded buffer is exactly the stored content.
    EXPECT_EQ(users.PlainContent(), expected);
}

TEST_F(UsersFileTest, CreateRefusesToOverwriteAnExistingFile) {
    const std::string plain = Layout("admin", {{"ana", "pw", "", 16}});
    WriteFixture(plain);
    const std::string before = ReadBytes(file);
    // CreateUsersFile throws instead of replacing an existing file, and the raw bytes show nothing
    // was written.
    EXPECT_THROW(users.CreateUsersFile(file, "otra"), std::runtime_error);
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(UsersFileTest, TwoUsersAddedToAFreshFile) {
    users.CreateUsersFile(file, "admin");
    // AddUser returns the new number of users.
    EXPECT_EQ(users.AddUser("ana", "pw1"), 1);
    EXPECT_EQ(users.AddUser("Luis", "clave"), 2);

    // Literal offsets: the directory ends at 48, the first record is 80 bytes long.
    std::string expected = Header(2, "admin") + Entry(48, 16) + Entry(128, 16);
    expected += Record({"ana", "pw1", "", 16}) + Record({"Luis", "clave", "", 16});
    // 48 + 80 + 80: each record is 64 fixed bytes plus a 16-byte area.
    ASSERT_EQ(expected.size(), 208u);
    ExpectStored(expected);
    // The literal offsets agree with Layout, which the later tests use instead.
    EXPECT_EQ(expected, Layout("admin", {{"ana", "pw1", "", 16}, {"Luis", "clave", "", 16}}));
    EXPECT_EQ(*FileMode(file), kHiddenFileMode);

    EXPECT_EQ(users.GetUserPassword("ana"), "pw1");
    EXPECT_EQ(users.GetUserPassword("Luis"), "clave");
    // UserExists returns the area size, 16 for a new user, and -1 only when no user has exactly
    // that name.
    EXPECT_EQ(users.UserExists("Luis"), 16);
    EXPECT_EQ(users.UserExists("luis"), -1);
    EXPECT_EQ(users.CountHistory("ana"), 0);
    TArchivoVexamousers::UserInfo info;
    ASSERT_TRUE(users.FindUser("Luis", info));
    // index is the directory position, recordOffset the second record's start worked out above.
    EXPECT_EQ(info.index, 1);
    EXPECT_EQ(info.recordOffset, 128);
    EXPECT_EQ(info.historyBytes, 16);
    EXPECT_EQ(info.entryCount, 0);
}

TEST_F(UsersFileTest, AddUserRejectsTextsLongerThanTheirFields) {
    users.CreateUsersFile(file, "admin");
    const std::string before = ReadBytes(file);
    // 29 bytes overflow the 28-byte name and password fields, 25 the administrator's 24 bytes in
    // the header.
    EXPECT_THROW(users.AddUser(std::string(29, 'n'), "pw"), std::invalid_argument);
    EXPECT_THROW(users.AddUser("ana", std::string(29, 'p')), std::invalid_argument);
    EXPECT_THROW(users.SetAdminPassword(std::string(25, 'p')), std::invalid_argument);
    EXPECT_EQ(ReadBytes(file), before);
    // 28 bytes is the longest name and password accepted, and the password reads back whole.
    EXPECT_EQ(users.AddUser(std::string(28, 'n'), std::string(28, 'p')), 1);
    EXPECT_EQ(users.GetUserPassword(std::string(28, 'n')), std::string(28, 'p'));
}

TEST_F(UsersFileTest, NamesDifferingOnlyInCaseAreTwoUsers) {
    users.CreateUsersFile(file, "admin");
    users.AddUser("Ana", "mayus");
    users.AddUser("ana", "minus");
    EXPECT_EQ(users.GetUserPassword("Ana"), "mayus");
    EXPECT_EQ(users.GetUserPassword("ana"), "minus");
    // A name nobody has reads as an empty password rather than throwing.
    EXPECT_EQ(users.GetUserPassword("ANA"), "");
    users.RecordResult("ana", 10, 9, 1);
    EXPECT_EQ(users.CountHistory("ana"), 1);
    EXPECT_EQ(users.CountHistory("Ana"), 0);
    // Equal apart from case, "ana" is listed before "Ana".
    EXPECT_EQ(users.ListUsers(), (std::vector<std::string>{"ana", "Ana"}));
}

TEST_F(UsersFileTest, ListUsersSortsIgnoringCaseAndAccents) {
    // Windows-1252 names: "Ñandú", "álvaro", "Éric".
    const std::vector<std::string> added = {"zoe",
                                            "\xD1"
                                            "and\xFA",
                                            "nico",
                                            "Bruno",
                                            "ana",
                                            "\xE1lvaro",
                                            "Ana",
                                            "\xC9ric",
                                            "beto",
                                            "10"};
    std::vector<Rec> records;
    // Every name gets the same password and an empty 16-byte area; only the order matters.
    for (const auto& n : added)
        records.push_back({n, "x", "", 16});
    WriteFixture(Layout("admin", records));
    // Digits come before letters, accented letters sort with their base letter, lower case before
    // upper on a tie, and Ñ after n.
    EXPECT_EQ(users.ListUsers(), (std::vector<std::string>{"10", "\xE1lvaro", "ana", "Ana", "beto",
                                                           "Bruno", "\xC9ric", "nico",
                                                           "\xD1"
                                                           "and\xFA",
                                                           "zoe"}));
}

// --- History ---------------------------------------------------------------------------------

TEST_F(UsersFileTest, SixthResultGrowsTheAreaAndShiftsLaterRecords) {
    WriteFixture(
        Layout("admin", {{"ana", "a", "", 16}, {"bea", "b", "", 16}, {"carlos", "c", "", 16}}));
    const std::vector<HistoryEntry> results = {{10, 7, 2}, {20, 15, 5},    {30, 0, 0},
                                               {5, 5, 0},  {200, 100, 50}, {12, 6, 6}};
    // Five results fill 15 of bea's 16 area bytes, so no record moves yet.
    for (std::size_t i = 0; i < 5; ++i)
        ASSERT_TRUE(
            users.RecordResult("bea", results[i].presented, results[i].right, results[i].wrong));
    const std::string five =
        History({{10, 7, 2}, {20, 15, 5}, {30, 0, 0}, {5, 5, 0}, {200, 100, 50}});
    ExpectStored(
        Layout("admin", {{"ana", "a", "", 16}, {"bea", "b", five, 16}, {"carlos", "c", "", 16}}));
    EXPECT_EQ(users.UserExists("bea"), 16);

    // The sixth result needs 18 bytes, more than 16, so bea's area grows by 16 to 32 and carlos's
    // record moves 16 bytes later.
    ASSERT_TRUE(users.RecordResult("bea", 12, 6, 6));
    // With three users the directory ends at 56; ana takes 80 bytes to 136, bea 64 + 32 = 96 bytes
    // to 232, where carlos now starts.
    std::string expected = Header(3, "admin") + Entry(56, 16) + Entry(136, 32) + Entry(232, 16);
    expected += Record({"ana", "a", "", 16});
    expected += Record({"bea", "b", five + History({{12, 6, 6}}), 32});
    expected += Record({"carlos", "c", "", 16});
    ExpectStored(expected);
    EXPECT_EQ(users.UserExists("bea"), 32);
    // All six results read back in the order recorded, across the growth.
    EXPECT_EQ(users.ReadHistory("bea"), results);
    EXPECT_EQ(users.GetUserPassword("carlos"), "c");
    EXPECT_EQ(users.CountHistory("carlos"), 0);
}

TEST_F(UsersFileTest, AreaGrowsBySixteenWheneverTheNextEntryDoesNotFit) {
    users.CreateUsersFile(file, "admin");
    users.AddUser("ana", "a");
    users.AddUser("bea", "b");
    std::vector<HistoryEntry> expected;
    // After k results the area holds 16, 32, 48 or 64 bytes: 5, 10, 16 and 21 entries fit.
    const auto areaFor = [](int k) { return k <= 5 ? 16 : k <= 10 ? 32 : k <= 16 ? 48 : 64; };
    // Area and count are checked after every result, so each growth, at results 6, 11 and 17, is
    // caught where it happens.
    for (int k = 1; k <= 21; ++k) {
        const HistoryEntry e{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k / 2),
                             static_cast<std::uint8_t>(k % 3)};
        ASSERT_TRUE(users.RecordResult("ana", e.presented, e.right, e.wrong));
        expected.push_back(e);
        // 48 bytes hold exactly 16 entries, so the 17th grows the area although no byte is spare.
        EXPECT_EQ(users.UserExists("ana"), areaFor(k)) << k;
        EXPECT_EQ(users.CountHistory("ana"), k);
    }
    EXPECT_EQ(users.ReadHistory("ana"), expected);
    std::string history;
    for (const auto& e : expected)
        history += History({e});
    // The final 64-byte area uses 63 bytes and keeps its last byte 0xFF; bea's record follows it.
    ExpectStored(Layout("admin", {{"ana", "a", history, 64}, {"bea", "b", "", 16}}));
}

TEST_F(UsersFileTest, ClearHistoryKeepsTheAreaAndTheNextResultStartsIt) {
    std::string eight;
    for (int i = 0; i < 8; ++i)
        eight += History({{20, 10, 5}});
    WriteFixture(
        Layout("admin", {{"ana", "a", eight, 32}, {"bea", "b", History({{1, 1, 0}}), 16}}));
    // ClearHistory empties the list but keeps the 32-byte area, so no record moves.
    ASSERT_TRUE(users.ClearHistory("ana"));
    // Layout fills the area with 0xFF, so every byte of the cleared area must be the marker, not
    // just the first.
    ExpectStored(Layout("admin", {{"ana", "a", "", 32}, {"bea", "b", History({{1, 1, 0}}), 16}}));
    EXPECT_EQ(users.UserExists("ana"), 32);
    EXPECT_EQ(users.CountHistory("ana"), 0);
    // The next result is written at the start of the cleared area.
    ASSERT_TRUE(users.RecordResult("ana", 9, 8, 1));
    ExpectStored(Layout(
        "admin", {{"ana", "a", History({{9, 8, 1}}), 32}, {"bea", "b", History({{1, 1, 0}}), 16}}));
    // A name nobody has gives false.
    EXPECT_FALSE(users.ClearHistory("nadie"));
}

TEST_F(UsersFileTest, FirstByte255EndsTheList) {
    // The second entry starts with 255, so only the first counts; the third stays in the bytes,
    // hidden behind the marker.
    const std::string history = History({{10, 8, 1}, {255, 5, 5}, {12, 3, 4}});
    WriteFixture(Layout("admin", {{"ana", "a", history, 16}}));
    EXPECT_EQ(users.CountHistory("ana"), 1);
    EXPECT_EQ(users.ReadHistory("ana"), (std::vector<HistoryEntry>{{10, 8, 1}}));
    // The next result takes the position of the end marker.
    ASSERT_TRUE(users.RecordResult("ana", 7, 7, 0));
    // Overwriting the marker brings the hidden third entry back into the list, so the count jumps
    // from 1 to 3.
    ExpectStored(Layout("admin", {{"ana", "a", History({{10, 8, 1}, {7, 7, 0}, {12, 3, 4}}), 16}}));
    EXPECT_EQ(users.CountHistory("ana"), 3);
}

TEST_F(UsersFileTest, CountsAreClampedBelowTheEndMarker) {
    WriteFixture(Layout("admin", {{"ana", "a", "", 16}}));
    // 255 and 256 become 254 and -3 becomes 0.
    ASSERT_TRUE(users.RecordResult("ana", 255, 256, -3));
    // 1000 becomes 254; 254 and 253 are in range and stored as given.
    ASSERT_TRUE(users.RecordResult("ana", 1000, 254, 253));
    EXPECT_EQ(users.ReadHistory("ana"),
              (std::vector<HistoryEntry>{{254, 254, 0}, {254, 254, 253}}));
    ExpectStored(Layout("admin", {{"ana", "a", History({{254, 254, 0}, {254, 254, 253}}), 16}}));
}

TEST_F(UsersFileTest, UnknownUserChangesNothing) {
    const std::string plain = Layout("admin", {{"ana", "a", History({{3, 2, 1}}), 16}});
    WriteFixture(plain);
    const std::string before = ReadBytes(file);
    // Lookups are exact: "Ana", "an" and "anab" all miss "ana", and each miss returns false or -1
    // without touching the file.
    EXPECT_FALSE(users.RecordResult("Ana", 1, 1, 0));
    EXPECT_FALSE(users.SetUserPassword("bea", "x"));
    EXPECT_FALSE(users.DeleteUser("an"));
    EXPECT_FALSE(users.ClearHistory("anab"));
    EXPECT_EQ(users.CountHistory("bea"), -1);
    EXPECT_EQ(users.UserExists("bea"), -1);
    EXPECT_TRUE(users.ReadHistory("bea").empty());
    // A missing user gives an empty password, not an exception.
    EXPECT_EQ(users.GetUserPassword("bea"), "");
    EXPECT_EQ(ReadBytes(file), before);
}

// --- Deleting and passwords ------------------------------------------------------------------

struct DeleteCase {
    const char* what;
    // victim is the user deleted; remaining lists the records expected afterwards, in stored
    // order.
    std::string victim;
    std::vector<Rec> remaining;
};

class DeleteUserTest : public UsersFileTest, public ::testing::WithParamInterface<DeleteCase> {};

const Rec kAna{"ana", "a", History({{10, 5, 5}}), 16};
// Six entries need 18 bytes, so bea's area is 32 and its record is larger than the others.
const Rec kBea{"bea", "bb",
               History({{1, 1, 0}, {2, 1, 1}, {3, 0, 3}, {4, 4, 0}, {5, 2, 2}, {6, 6, 0}}), 32};
const Rec kCarlos{"carlos", "ccc", History({{7, 3, 4}, {8, 8, 0}}), 16};

TEST_P(DeleteUserTest, RemainingUsersKeepTheirRecords) {
    WriteFixture(Layout("admin", {kAna, kBea, kCarlos}));
    ::chmod(file.c_str(), 0640);
    // 0640 differs from kHiddenFileMode, so the mode check below shows the delete wrote the file
    // anew.
    ASSERT_TRUE(users.DeleteUser(GetParam().victim));
    ExpectStored(Layout("admin", GetParam().remaining));
    // Deleting moves records, so the file is written with kHiddenFileMode whatever mode it had.
    EXPECT_EQ(*FileMode(file), kHiddenFileMode);
    EXPECT_EQ(users.UserExists(GetParam().victim), -1);
    for (const Rec& r : GetParam().remaining) {
        EXPECT_EQ(users.GetUserPassword(r.name), r.password);
        // Three bytes per entry, so the stored history length divided by 3 is the entry count.
        EXPECT_EQ(users.CountHistory(r.name), static_cast<int>(r.history.size() / 3));
    }
}

// Each instance is named by its what field.
INSTANTIATE_TEST_SUITE_P(Users, DeleteUserTest,
                         ::testing::Values(DeleteCase{"first", "ana", {kBea, kCarlos}},
                                           DeleteCase{"middle", "bea", {kAna, kCarlos}},
                                           DeleteCase{"last", "carlos", {kAna, kBea}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(UsersFileTest, DeletingTheOnlyUserLeavesTheHeader) {
    WriteFixture(Layout("clave", {kBea}));
    ASSERT_TRUE(users.DeleteUser("bea"));
    // The last user gone, only the bare 32-byte header is left, with a count of 0 and the password
    // kept.
    ExpectStored(Header(0, "clave"));
    EXPECT_TRUE(users.ListUsers().empty());
}

TEST_F(UsersFileTest, DeletedUserCanBeAddedAgain) {
    users.CreateUsersFile(file, "admin");
    users.AddUser("ana", "1");
    users.AddUser("bea", "2");
    users.AddUser("carlos", "3");
    users.RecordResult("bea", 4, 3, 1);
    ASSERT_TRUE(users.DeleteUser("ana"));
    // The re-added user goes after the others with a fresh 16-byte area, and the count is 3 again.
    EXPECT_EQ(users.AddUser("ana", "9"), 3);
    ExpectStored(Layout(
        "admin",
        {{"bea", "2", History({{4, 3, 1}}), 16}, {"carlos", "3", "", 16}, {"ana", "9", "", 16}}));
}

TEST_F(UsersFileTest, DeleteAllUsersKeepsTheAdministratorPassword) {
    WriteFixture(Layout("jefa", {kAna, kBea, kCarlos}));
    EXPECT_TRUE(users.DeleteAllUsers());
    // Every record and directory entry is gone; the header keeps the password.
    ExpectStored(Header(0, "jefa"));
    EXPECT_EQ(users.GetAdminPassword(), "jefa");
    EXPECT_TRUE(users.ListUsers().empty());
}

TEST_F(UsersFileTest, SetAdminPasswordTouchesOnlyTheHeaderField) {
    // The new password is shorter than the old, and Layout zero-fills the field, so the old tail
    // must be cleared.
    WriteFixture(Layout("larga-clave-antigua", {kAna, kBea}));
    ::chmod(file.c_str(), 0640);
    EXPECT_TRUE(users.SetAdminPassword("nueva"));
    ExpectStored(Layout("nueva", {kAna, kBea}));
    EXPECT_EQ(users.GetAdminPassword(), "nueva");
    EXPECT_EQ(users.ListUsers(), (std::vector<std::string>{"ana", "bea"}));
    EXPECT_EQ(users.ReadHistory("bea").size(), 6u);
    // Only the header changed, in place, so the file keeps its 0640 bits.
    EXPECT_EQ(*FileMode(file), static_cast<fs::perms>(0640));
}

TEST_F(UsersFileTest, SetUserPasswordRewritesTheWholeField) {
    WriteFixture(Layout("admin", {{"ana", "una-clave-larga", "", 16}, kBea}));
    ::chmod(file.c_str(), 0640);
    // The whole 28-byte field is rewritten, zeros past "corta" included; the mode stays 0640 as
    // the record does not move.
    EXPECT_TRUE(users.SetUserPassword("ana", "corta"));
    ExpectStored(Layout("admin", {{"ana", "corta", "", 16}, kBea}));
    EXPECT_EQ(users.GetUserPassword("ana"), "corta");
    EXPECT_EQ(*FileMode(file), static_cast<fs::perms>(0640));
}

using ProfileChange = TArchivoVexamousers::ProfileChange;

TEST_F(UsersFileTest, SetUserProfileRenamesInPlaceAndTheHistoryFollows) {
    const struct {
        const char* what;
        std::string name, newName, password;
        std::vector<Rec> stored;
    } cases[] = {
        {"a longer name, the history grown once",
         "bea",
         "Beatriz Rubio",
         "nueva",
         {kAna, {"Beatriz Rubio", "nueva", kBea.history, 32}, kCarlos}},
        {"a shorter name", "carlos", "c", "ccc", {kAna, kBea, {"c", "ccc", kCarlos.history, 16}}},
        {"the same name in other letter case",
         "ana",
         "Ana",
         "a",
         {{"Ana", "a", kAna.history, 16}, kBea, kCarlos}},
        {"only the password",
         "ana",
         "ana",
         "otra",
         {{"ana", "otra", kAna.history, 16}, kBea, kCarlos}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes the three-user fixture afresh, so the cases do not depend on one
        // another.
        WriteFixture(Layout("admin", {kAna, kBea, kCarlos}));
        ::chmod(file.c_str(), 0640);
        // A rename keeps the record at its offset and size; the mode check below confirms the
        // change was made in place.
        EXPECT_EQ(users.SetUserProfile(c.name, c.newName, c.password), ProfileChange::Changed);
        ExpectStored(Layout("admin", c.stored));
        EXPECT_EQ(*FileMode(file), static_cast<fs::perms>(0640));
        // When only the password changes the old name still exists, so the missing-name check runs
        // only for a real rename, a change of case included.
        if (c.newName != c.name) {
            EXPECT_EQ(users.UserExists(c.name), -1);
        }
        EXPECT_EQ(users.GetUserPassword(c.newName), c.password);
        // The history is the one the user had, found by the new name.
        const Rec& before = c.name == "ana" ? kAna : c.name == "bea" ? kBea : kCarlos;
        std::string history;
        for (const HistoryEntry& e : users.ReadHistory(c.newName))
            history += {static_cast<char>(e.presented), static_cast<char>(e.right),
                        static_cast<char>(e.wrong)};
        // Compared as hex so a mismatch shows which byte differs.
        EXPECT_EQ(Hex(history), Hex(before.history));
        // And new results go on that history.
        EXPECT_TRUE(users.RecordResult(c.newName, 9, 9, 0));
        // One entry more than before: kBea's six become seven, which still fit its 32-byte area.
        EXPECT_EQ(users.CountHistory(c.newName), static_cast<int>(before.history.size() / 3) + 1);
    }
}

TEST_F(UsersFileTest, SetUserProfileRefusesATakenNameOrAMissingUser) {
    // The fixture holds both "bea" and "Bea", two users by the exact-name rule.
    WriteFixture(Layout("admin", {kAna, kBea, {"Bea", "x", "", 16}}));
    const std::string before = ReadBytes(file);
    EXPECT_EQ(users.SetUserProfile("ana", "bea", "nueva"), ProfileChange::NameTaken);
    // Bea is refused because another user has exactly "Bea", although only the case differs from
    // bea's own name.
    EXPECT_EQ(users.SetUserProfile("bea", "Bea", "nueva"), ProfileChange::NameTaken);
    EXPECT_EQ(users.SetUserProfile("dani", "daniel", "d"), ProfileChange::NoSuchUser);
    // A 29-byte new name throws std::invalid_argument; the raw bytes below show nothing was
    // written by any of these calls.
    EXPECT_THROW(users.SetUserProfile("ana", std::string(29, 'n'), "a"), std::invalid_argument);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(users.GetUserPassword("ana"), "a");
}

// --- Damaged content and missing file --------------------------------------------------------

struct DamageCase {
    const char* what;
    // Patches the plain content before it is encrypted.
    std::function<void(std::string&)> damage;
};

class DamagedDirectory : public UsersFileTest, public ::testing::WithParamInterface<DamageCase> {};

// Two users; the damage makes "bea" unreachable while "ana" stays intact. Reads never reach
// past the content; writes, even to "ana", would spread the damage and are refused.
TEST_P(DamagedDirectory, UserBehindTheDamageIsNotFoundAndNothingIsWritten) {
    // ana's record spans 48 to 128; bea's entry holds its offset at 40 and its area size at 44,
    // and bea's record starts at 128 with its name length.
    std::string plain = Layout("admin", {kAna, {"bea", "pw", History({{9, 9, 0}}), 16}});
    GetParam().damage(plain);
    WriteFixture(plain);
    TArchivoVexamousers::UserInfo info;
    EXPECT_FALSE(users.FindUser("bea", info));
    EXPECT_EQ(users.UserExists("bea"), -1);
    EXPECT_EQ(users.CountHistory("bea"), -1);
    EXPECT_TRUE(users.ReadHistory("bea").empty());
    EXPECT_EQ(users.GetUserPassword("bea"), "");
    const auto listed = users.ListUsers();
    // ana may be listed; bea never is.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "bea"), 0);
    ExpectEveryWriteRefused();
}

// Each case patches bea's entry, bea's name length at 128 or the user count at 0: an area of 17
// makes bea's 81-byte record end one byte past the content, an offset of size minus 70 leaves its
// 80 bytes ten short, 36 points inside the directory, and 0xFFFFFFF0 is negative as a signed
// 32-bit value.
const DamageCase kDamages[] = {
    {"record_offset_past_end", [](std::string& p) { PutLE32(p, 40, 100000); }},
    {"record_offset_negative", [](std::string& p) { PutLE32(p, 40, 0xFFFFFFF0u); }},
    {"record_offset_in_directory", [](std::string& p) { PutLE32(p, 40, 36); }},
    {"record_overruns_end",
     [](std::string& p) { PutLE32(p, 40, static_cast<std::uint32_t>(p.size()) - 70); }},
    {"history_bytes_negative", [](std::string& p) { PutLE32(p, 44, 0xFFFFFFFFu); }},
    {"history_bytes_past_end", [](std::string& p) { PutLE32(p, 44, 17); }},
    {"history_bytes_huge", [](std::string& p) { PutLE32(p, 44, 0x7FFFFFFFu); }},
    {"name_length_29", [](std::string& p) { PutLE32(p, 128, 29); }},
    {"name_length_negative", [](std::string& p) { PutLE32(p, 128, 0xFFFFFFFFu); }},
    {"user_count_cuts_directory", [](std::string& p) { PutLE32(p, 0, 1); }},
};

INSTANTIATE_TEST_SUITE_P(Users, DamagedDirectory, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(UsersFileTest, ImpossibleUserCountsReadAsNoUsers) {
    // Each count needs a directory far larger than the content or is negative as a signed value;
    // the administrator password still reads, as it does not depend on the count.
    for (std::uint32_t count : {1000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        std::string plain = Layout("admin", {kAna, kBea});
        PutLE32(plain, 0, count);
        WriteFixture(plain);
        EXPECT_TRUE(users.ListUsers().empty()) << count;
        EXPECT_EQ(users.CountHistory("ana"), -1);
        EXPECT_EQ(users.GetAdminPassword(), "admin");
        ExpectEveryWriteRefused();
    }
}

// Damage that leaves every read inside the content but breaks the chain of records: any
// change would spread it, so every one is refused.
class InconsistentLayout : public UsersFileTest,
                           public ::testing::WithParamInterface<DamageCase> {};

TEST_P(InconsistentLayout, EveryWriteIsRefused) {
    // Both users use 15 of their 16 area bytes, so a sixth result for either would have to grow an
    // area.
    std::string five = History({{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}});
    std::string plain = Layout("admin", {{"ana", "a", five, 16}, {"bea", "b", five, 16}});
    GetParam().damage(plain);
    WriteFixture(plain);
    ExpectEveryWriteRefused();
    // Reads still work: bea's record is whole and reachable in every case.
    EXPECT_EQ(users.CountHistory("bea"), 5);
}

const DamageCase kInconsistencies[] = {
    {"user_count_too_high",
     [](std::string& p) {
         // A third user is claimed, and 80 zero bytes follow bea's record.
         PutLE32(p, 0, 3);
         p += std::string(80, '\0');
     }},
    {"gap_between_records",
     [](std::string& p) {
         // bea's offset moves 8 later and 8 stray bytes go in at its old start, so its record
         // stays whole but a gap follows ana's.
         PutLE32(p, 40, GetLE32(p, 40) + 8);
         p.insert(GetLE32(p, 40) - 8, 8, 'x');
     }},
    {"trailing_bytes", [](std::string& p) { p += "zz"; }},
    {"records_swapped",
     [](std::string& p) {
         // ana's 80-byte record moves from 48 to the end.
         const std::string first = p.substr(48, 80);
         p.erase(48, 80);
         p += first;
         // Both entries are updated, bea to 48 and ana to 128, so each record is found, but they
         // no longer lie in directory order.
         PutLE32(p, 32, 128);
         PutLE32(p, 40, 48);
     }},
    {"password_length_too_long", [](std::string& p) { PutLE32(p, 48 + 32, 29); }},
    {"admin_password_length_too_long", [](std::string& p) { PutLE32(p, 4, 25); }},
};

INSTANTIATE_TEST_SUITE_P(Users, InconsistentLayout, ::testing::ValuesIn(kInconsistencies),
                         [](const auto& info) { return std::string(info.param.what); });

// The count says two users while the content has room for one: the one user is unreachable,
// and a result for that user must not be written into the file.
TEST_F(UsersFileTest, CountOfTwoWithRoomForOneIsDamaged) {
    // One user's layout is 120 bytes with ana's record at 40; a count of 2 makes the directory end
    // at 48, so ana's entry points inside it.
    std::string plain = Layout("admin", {kAna});
    PutLE32(plain, 0, 2);
    WriteFixture(plain);
    EXPECT_TRUE(users.ListUsers().empty());
    EXPECT_EQ(users.CountHistory("ana"), -1);
    ExpectEveryWriteRefused();
}

TEST_F(UsersFileTest, DamagedPasswordLengthsNeverReadAsEmptyPasswords) {
    // An empty text would let an empty password in: the user is not found, and the
    // administrator's password is an error.
    for (std::uint32_t length : {29u, 0xFFFFFFFFu}) {
        std::string plain = Layout("admin", {kAna, kBea});
        // ana's password length is the first field of the password half of ana's record, which
        // starts at 48.
        PutLE32(plain, 48 + 32, length);
        WriteFixture(plain);
        // A bad length hides ana entirely rather than reading as an empty password; bea is
        // unaffected.
        EXPECT_EQ(users.ListUsers(), std::vector<std::string>{"bea"});
        EXPECT_EQ(users.CountHistory("ana"), -1);
        EXPECT_EQ(users.GetUserPassword("bea"), "bb");
        EXPECT_EQ(users.GetAdminPassword(), "admin");
        // 25 and 0xFFFFFFFF both exceed the administrator's 24 bytes, and GetAdminPassword then
        // throws instead of returning any text.
        PutLE32(plain, 4, length == 29 ? 25 : length);
        WriteFixture(plain);
        EXPECT_THROW(users.GetAdminPassword(), EUsersFileDamaged);
    }
}

TEST_F(UsersFileTest, PartialEntryAtTheEndOfTheAreaIsNotCounted) {
    // Five entries fill 15 bytes; a stray byte 16 of the area is not an entry.
    std::string five = History({{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}});
    std::string plain = Layout("admin", {{"ana", "a", five + "\x07", 16}});
    WriteFixture(plain);
    // 16 bytes hold five whole entries and one byte left over, which is not counted.
    EXPECT_EQ(users.CountHistory("ana"), 5);
    EXPECT_EQ(users.ReadHistory("ana").size(), 5u);
}

TEST_F(UsersFileTest, HeaderShorterThan32Bytes) {
    // The content claims a 5-byte administrator password but ends after 3 bytes, well short of the
    // 32-byte header.
    WriteFixture(std::string("\0\0\0\0\x05\0\0\0abc", 11));
    EXPECT_TRUE(users.ListUsers().empty());
    EXPECT_THROW(users.GetAdminPassword(), EUsersFileDamaged);
    ExpectEveryWriteRefused();
    // The refused writes left the content exactly as written.
    EXPECT_EQ(StoredPlain(), std::string("\0\0\0\0\x05\0\0\0abc", 11));
}

TEST_F(UsersFileTest, EmptyPlainContent) {
    // The file decrypts to no content at all, not even a header.
    WriteFixture("");
    EXPECT_TRUE(users.ListUsers().empty());
    EXPECT_THROW(users.GetAdminPassword(), EUsersFileDamaged);
    EXPECT_EQ(users.CountHistory("ana"), -1);
    ExpectEveryWriteRefused();
}

TEST_F(UsersFileTest, MissingFileListsNobodyAndOtherOperationsThrow) {
    // A missing file lists nobody without throwing; every other call throws std::runtime_error
    // naming the missing file, not EUsersFileDamaged.
    EXPECT_TRUE(users.ListUsers().empty());
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"GetAdminPassword", [&] { users.GetAdminPassword(); }},
        {"CountHistory", [&] { users.CountHistory("ana"); }},
        {"UserExists", [&] { users.UserExists("ana"); }},
        {"ReadHistory", [&] { users.ReadHistory("ana"); }},
        {"GetUserPassword", [&] { users.GetUserPassword("ana"); }},
        {"AddUser", [&] { users.AddUser("ana", "a"); }},
        {"SetUserPassword", [&] { users.SetUserPassword("ana", "a"); }},
        {"SetAdminPassword", [&] { users.SetAdminPassword("a"); }},
        {"ClearHistory", [&] { users.ClearHistory("ana"); }},
        {"DeleteUser", [&] { users.DeleteUser("ana"); }},
        {"DeleteAllUsers", [&] { users.DeleteAllUsers(); }},
        {"RecordResult", [&] { users.RecordResult("ana", 1, 1, 0); }},
    };
    for (const auto& [name, op] : operations) {
        try {
            op();
            ADD_FAILURE() << name << " did not throw";
        } catch (const EUsersFileDamaged&) {
            ADD_FAILURE() << name << " reported a damaged file";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("No se encuentra el archivo de usuarios"),
                      std::string::npos)
                << name << ": " << e.what();
        }
    }
    // No call created the users file.
    EXPECT_FALSE(fs::exists(file));
    // Only the lock file is left in the folder, though no call found a users file.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{LockName()}) << "no work copy";
}

// A file that cannot be decrypted gets the Spanish message that names it, from reads and
// writes alike, and is never written.
TEST_F(UsersFileTest, UndecryptableFileIsReportedAsDamagedNamingTheFile) {
    // Properly encrypted, but the final block counts 9 bytes, above the highest valid count of 7.
    const std::string finalBlockCountsNine =
        LibcryptoEde(UsersFileKey(), Header(0, "admin") + std::string(7, '\0') + '\x09', true);
    // Seven raw bytes, never encrypted and shorter than one 8-byte final block.
    for (const std::string& bytes : {std::string("1234567"), finalBlockCountsNine}) {
        WriteBytes(file, bytes);
        users.OpenUsersFile(file);
        // Reads report the damage too: ListUsers is empty only for a missing file, not for one
        // that cannot be decrypted.
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { users.GetAdminPassword(); }, [&] { users.ListUsers(); }}) {
            try {
                read();
                ADD_FAILURE() << "no exception";
            } catch (const EUsersFileDamaged& e) {
                EXPECT_EQ(std::string(e.what()), DamagedMessage());
            }
        }
        ExpectEveryWriteRefused();
    }
}

TEST_F(UsersFileTest, WriteFailureIsReportedNotSwallowed) {
    // The parent folder does not exist, so the write cannot succeed.
    const fs::path nowhere = dir / "no-such-folder" / kUsersFileName;
    try {
        users.CreateUsersFile(nowhere, "admin");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The write error reaches the caller as std::runtime_error instead of being ignored.
        EXPECT_NE(std::string(e.what()).find("No se puede escribir"), std::string::npos)
            << e.what();
    }
    // The failed create does not make the missing folder.
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

TEST_F(UsersFileTest, SeveralObjectsSeeEachOthersChanges) {
    users.CreateUsersFile(file, "admin");
    TArchivoVexamousers other;
    other.OpenUsersFile(file);
    // A second object opened on the same path reads what the first created.
    EXPECT_EQ(other.GetAdminPassword(), "admin");
    users.AddUser("ana", "a");
    EXPECT_EQ(users.ListUsers(), std::vector<std::string>{"ana"});
    TArchivoVexamousers third;
    third.OpenUsersFile(file);
    EXPECT_EQ(third.GetUserPassword("ana"), "a");
    // Every object derives the same key, the one the fixtures use.
    EXPECT_EQ(users.Key(), UsersFileKey());
}

// --- Several processes on one file -----------------------------------------------------------

// A change starts from the file as it is, not from what this object read before another
// object (another process) changed it.
TEST_F(UsersFileTest, ChangesStartFromTheFileAsItIsNow) {
    users.CreateUsersFile(file, "admin");
    users.AddUser("ana", "a");
    // users now holds a buffer with ana alone, which other's AddUser then makes stale.
    ASSERT_EQ(users.ListUsers(), std::vector<std::string>{"ana"}); // read and kept
    TArchivoVexamousers other;
    other.OpenUsersFile(file);
    other.AddUser("bea", "b");
    // The stored layout must include bea, who exists only in the file as it is now, not in users's
    // kept buffer.
    ASSERT_TRUE(users.RecordResult("ana", 3, 2, 1));
    ExpectStored(Layout("admin", {{"ana", "a", History({{3, 2, 1}}), 16}, {"bea", "b", "", 16}}));
}

// The caller looked the name up and found it free; another object (another process) added it
// before this one's AddUser took the lock.
TEST_F(UsersFileTest, AddUserRefusesANameAddedSinceTheCallerLookedItUp) {
    users.CreateUsersFile(file, "admin");
    users.AddUser("bea", "b");
    // users finds ana free here, before other adds her.
    ASSERT_EQ(users.UserExists("ana"), -1);
    TArchivoVexamousers other;
    other.OpenUsersFile(file);
    ASSERT_EQ(other.AddUser("ana", "suya"), 2);

    // Under the lock the fresh file already has other's ana, so AddUser returns -1 and writes
    // nothing.
    EXPECT_EQ(users.AddUser("ana", "mia"), -1);
    ExpectStored(Layout("admin", {{"bea", "b", "", 16}, {"ana", "suya", "", 16}}));
    // "Ana" is a different user, so it is added as the third.
    EXPECT_EQ(users.AddUser("Ana", "mia"), 3); // another case is another user
}

// Four processes create the same user at once: one adds it, the others are told it exists.
TEST_F(UsersFileTest, FourProcessesAddingOneNameAtOnceStoreItOnce) {
    constexpr int kProcesses = 4;
    users.CreateUsersFile(file, "admin");
    // Each child uses its own object; its result is its exit status: 0 when it added ana, 2 when
    // it found ana already there before or under the lock, 1 for anything else.
    const std::vector<int> statuses = testing::RunInChildren(kProcesses, [&](int) {
        TArchivoVexamousers mine;
        mine.OpenUsersFile(file);
        if (mine.UserExists("ana") != -1)
            return 2; // the window's look-up
        const int added = mine.AddUser("ana", "clave");
        return added == 1 ? 0 : added == -1 ? 2 : 1;
    });
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 0), 1);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 2), kProcesses - 1);
    // Exactly one record for ana, with the password all children used.
    ExpectStored(Layout("admin", {{"ana", "clave", "", 16}}));
}

TEST_F(UsersFileTest, ReadsSeeAFileAnotherObjectReplaced) {
    users.CreateUsersFile(file, "admin");
    users.AddUser("ana", "a");
    // users loads the file and keeps it.
    ASSERT_EQ(users.GetUserPassword("ana"), "a");
    TArchivoVexamousers other;
    other.OpenUsersFile(file);
    other.SetUserPassword("ana", "z");
    other.RecordResult("ana", 5, 5, 0);
    // other replaced the file twice, so users reloads and sees both the new password and the
    // result.
    EXPECT_EQ(users.GetUserPassword("ana"), "z");
    EXPECT_EQ(users.CountHistory("ana"), 1);
}

// Eight processes each record 25 results for their own user into one file at the same time:
// every area grows four times meanwhile, moving the records of the others.
TEST_F(UsersFileTest, EightProcessesRecordingAtOnceLoseNothing) {
    constexpr int kProcesses = 8;
    constexpr int kResults = 25;
    auto name = [](int i) { return "usuario" + std::to_string(i); };
    users.CreateUsersFile(file, "admin");
    for (int i = 0; i < kProcesses; ++i)
        users.AddUser(name(i), "clave");

    // Each child records for its own user; every RecordResult reloads under the lock, so records
    // other children moved meanwhile are found where they now are.
    const std::vector<int> statuses = testing::RunInChildren(kProcesses, [&](int i) {
        TArchivoVexamousers mine;
        mine.OpenUsersFile(file);
        for (int k = 0; k < kResults; ++k)
            if (!mine.RecordResult(name(i), k + 1, k, i))
                return 1;
        return 0;
    });
    EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));

    TArchivoVexamousers check;
    check.OpenUsersFile(file);
    // After all children, the records must still follow one another as the format lays them out.
    EXPECT_NO_THROW(check.CheckIntact());
    std::vector<Rec> expected;
    for (int i = 0; i < kProcesses; ++i) {
        std::vector<HistoryEntry> entries;
        std::string bytes;
        for (int k = 0; k < kResults; ++k) {
            // Entry k holds k + 1 presented, k right and the child's index as wrong, so each
            // child's entries are told apart.
            entries.push_back({static_cast<std::uint8_t>(k + 1), static_cast<std::uint8_t>(k),
                               static_cast<std::uint8_t>(i)});
            bytes += History({entries.back()});
        }
        EXPECT_EQ(check.ReadHistory(name(i)), entries) << name(i);
        // 25 entries take 75 bytes; 16 bytes hold 5, 32 hold 10, 48 hold 16, 64 hold 21 and 80
        // hold 26, so each area grew four times, to 80.
        expected.push_back({name(i), "clave", bytes, 80}); // 16 + 4 growths of 16
    }
    // The file as one process recording all 200 results would have left it.
    ExpectStored(Layout("admin", expected));
}

} // namespace
} // namespace vexamo

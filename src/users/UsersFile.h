#pragma once
// The users file "Vexamousers.bin": administrator password, named users and their test
// histories, always stored encrypted. The object works on a decrypted copy in memory.

#include "platform/DataFolderFiles.h"
#include "users/Cipher.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

inline constexpr int kMaxUserNameLength = 16;
inline constexpr int kMaxPasswordLength = 16;

struct HistoryEntry {
    std::uint8_t presented = 0;
    std::uint8_t right = 0;
    std::uint8_t wrong = 0;
    bool operator==(const HistoryEntry&) const = default;
};

// A users file that cannot be decrypted, or whose content does not hold together (counts,
// offsets or lengths that disagree with the layout). what(): "El archivo de usuarios "<path>"
// está dañado."
class EUsersFileDamaged : public std::runtime_error {
  public:
    explicit EUsersFileDamaged(const std::filesystem::path& path);
};

class TArchivo {
  public:
    const TKey128& Key() const { return key_; }

  protected:
    void DeriveKey(std::string_view passphrase);
    TKey128 key_{};
};

// Operations on a file that does not exist or is damaged throw: std::runtime_error for a file
// that cannot be opened, EUsersFileDamaged for one that cannot be decrypted.
// Structures inside the plain content (counts, offsets, lengths) are checked against its size:
// a user whose entry points outside the content is not found. Every change refuses, throwing
// EUsersFileDamaged and writing nothing, a file that is not intact: records that do not follow
// the directory one after the other as the format lays them out, or a damaged header.
//
// Several processes may share the file. Each change runs under the file's lock
// (FileLock, "Vexamousers.bin.lock"), reads the file afresh under it, and replaces the file in
// one atomic step; a file that cannot be written throws std::runtime_error. Reads reload the
// file whenever it was replaced since it was last read. Texts longer than their fields throw
// std::invalid_argument.
class TArchivoVexamousers : public TArchivo {
  public:
    struct UserInfo {
        int index = -1;
        std::int32_t recordOffset = 0;
        std::int32_t historyBytes = 0;
        int entryCount = 0;
    };

    TArchivoVexamousers(); // derives the key; OpenUsersFile sets the path

    void OpenUsersFile(const std::filesystem::path& path);
    void CreateUsersFile(const std::filesystem::path& path, std::string_view adminPassword);
    bool Exists() const;
    const std::filesystem::path& Path() const { return path_; }

    // Sorted as the Spanish collation does (case and accents aside first, Ñ after N);
    // empty when the file does not exist.
    std::vector<std::string> ListUsers();
    bool FindUser(std::string_view name, UserInfo& info);
    int UserExists(std::string_view name);   // -1, or historyBytes
    int CountHistory(std::string_view name); // -1 when there is no such user
    std::vector<HistoryEntry> ReadHistory(std::string_view name);
    // The new number of users, or -1 when a user of that name already exists (nothing is
    // written); throws std::runtime_error when the file has no room for another user.
    int AddUser(std::string_view name, std::string_view password);
    std::string GetUserPassword(std::string_view name);
    std::string GetAdminPassword(); // throws std::runtime_error when the header is damaged
    bool SetUserPassword(std::string_view name, std::string_view password);
    // The administrator's edit of a user's profile: the user `name` takes the name `newName`
    // and the password, in one change of the file. The record stays where it is, with its
    // history. Nothing is written when no user is called `name`, or when another user is
    // called exactly `newName` (names differing only in case are different users).
    enum class ProfileChange { Changed, NoSuchUser, NameTaken };
    ProfileChange SetUserProfile(std::string_view name, std::string_view newName,
                                 std::string_view password);
    bool SetAdminPassword(std::string_view password);
    bool ClearHistory(std::string_view name);
    bool DeleteUser(std::string_view name);
    bool DeleteAllUsers();
    // Counts are stored clamped to 0..254: a 255 in the first byte would end the list.
    bool RecordResult(std::string_view name, int presented, int right, int wrong);

    // Throws EUsersFileDamaged when the file is not intact (see above); the log-in calls it
    // so that users a damaged file hides are not dropped without a word.
    void CheckIntact();

    // The plain content as last loaded (tests and tools).
    const std::string& PlainContent();

  private:
    void LoadUsersFile();
    void EnsureLoaded();
    std::int32_t ReadInt32(std::int64_t pos) const;
    // Number of users when the directory fits in the content, else -1.
    std::int32_t CheckedUserCount() const;
    // Directory entry `index` when it points at a whole record after the directory, with name
    // and password lengths that fit their fields.
    bool ReadEntry(std::int32_t userCount, std::int32_t index, UserInfo& info) const;
    int CountEntries(const UserInfo& info) const;
    // The invariants every change relies on: a whole header with a password length that fits
    // its field, and records that follow the directory one after the other, in directory
    // order, with the content ending with the last one.
    bool Intact() const;

    // New plain content for the file. keepMode: the file keeps its permission bits (an
    // in-place change); otherwise it is written owner-only (a change that moves records).
    struct Edit {
        std::string plain;
        bool keepMode = true;
    };
    // The one read-modify-write of the file: under its lock, reloads it, refuses a file that
    // is not intact (EUsersFileDamaged), and writes what `edit` builds from the fresh buffer;
    // nothing when it returns nullopt. True when the file was written.
    bool Modify(const std::function<std::optional<Edit>()>& edit);
    // Replaces the file with `plain`, encrypted, in one atomic step; the buffer turns stale.
    void SaveUsersFile(const std::string& plain, std::filesystem::perms mode);

    std::filesystem::path path_;
    std::string buffer_; // plain content; size() is the valid length
    bool loaded_ = false;
    // Identity of the file the buffer was read from (device, inode, size, times): another
    // process replacing the file changes it.
    std::array<std::int64_t, 7> loadedStamp_{};
};

} // namespace vexamo

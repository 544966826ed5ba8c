/*
 * Keeps the users file as a TripleDES-encrypted byte image. The image holds a 32-byte header (the
 * user count, then the administrator password as a length and a field). A directory of 8-byte
 * entries follows (record offset, history size), then one record per user: name and password
 * fields and a history area of 3-byte entries ended by kEndOfList. Reads decrypt the whole file
 * into buffer_ through EnsureLoaded, which reloads whenever the file's stamp has changed. Every
 * change goes through Modify, which locks, reloads, requires Intact, lets the edit build a new
 * plain image and saves it atomically.
 */
#include "users/UsersFile.h"

#include "platform/Cp1252.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>

namespace vexamo {
namespace {

// Offsets inside the plain image: the header ends at 32, directory entry i sits at 32 + 8·i, and a
// record's history area starts 64 bytes into the record.
constexpr std::int64_t kHeaderSize = 32;
constexpr std::int64_t kEntrySize = 8;
constexpr std::int64_t kRecordFixedSize = 64; // name and password fields before the history
constexpr std::size_t kRecordFieldSize = 28;
constexpr std::size_t kAdminFieldSize = 24;
constexpr std::int32_t kInitialHistoryBytes = 16;
constexpr std::int32_t kHistoryGrowth = 16;
// A history area is read up to the first entry whose first byte is this marker, and unused bytes
// are filled with it.
constexpr char kEndOfList = '\xFF';
// Stored counts stop one below the marker's byte value, so a count in an entry's first byte never
// reads as the end of the list.
constexpr int kMaxStoredCount = 254;

void PutInt32(std::string& bytes, std::size_t pos, std::int32_t value) {
    // Little-endian, over four bytes that must already exist in `bytes`.
    PutLE32(bytes.data() + pos, static_cast<std::uint32_t>(value));
}

// A length followed by the text zero-filled to `width`.
std::string LengthAndField(std::string_view text, std::size_t width) {
    // The text must already fit `width`; each caller checks it with CheckFits first. Example:
    // "ana" with width 28 gives 32 bytes: length 3, the three letters and 25 zeros.
    std::string out(4 + width, '\0');
    PutInt32(out, 0, static_cast<std::int32_t>(text.size()));
    std::copy(text.begin(), text.end(), out.begin() + 4);
    return out;
}

void CheckFits(std::string_view text, std::size_t width, const char* what) {
    if (text.size() > width)
        throw std::invalid_argument(std::string(what) + " tiene más de " + std::to_string(width) +
                                    " caracteres.");
}

char StoredCount(int count) {
    // Example: 300 is stored as 254 and -5 as 0.
    return static_cast<char>(std::clamp(count, 0, kMaxStoredCount));
}

// Letters compare by their base letter first (accents and case aside), with Ñ a letter of its
// own after N, as the Spanish collation does; then accents, then lower case before upper.
int PrimaryWeight(std::uint8_t byte) {
    const std::uint8_t l = LowerCp1252(byte);
    int base = l;
    if (l >= 0xE0 && l <= 0xE5)
        base = 'a';
    else if (l == 0xE7)
        base = 'c';
    else if (l >= 0xE8 && l <= 0xEB)
        base = 'e';
    else if (l >= 0xEC && l <= 0xEF)
        base = 'i';
    else if (l == 0xF1)
        return 'n' * 2 + 1;
    else if ((l >= 0xF2 && l <= 0xF6) || l == 0xF8)
        base = 'o';
    else if (l >= 0xF9 && l <= 0xFC)
        base = 'u';
    else if (l == 0xFD || l == 0xFF)
        base = 'y';
    else if (l == 0x9A)
        base = 's';
    else if (l == 0x9E)
        base = 'z';
    // Each base letter weighs twice its lowered byte value, leaving odd weights free; with 'n' at
    // 220 and 'o' at 222, the letter weighed 'n'·2+1 sorts at 221, between them.
    return base * 2;
}

template <class Weight> int CompareBy(std::string_view a, std::string_view b, Weight weight) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int wa = weight(static_cast<std::uint8_t>(a[i]));
        const int wb = weight(static_cast<std::uint8_t>(b[i]));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // With equal weights over the common length, the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool CollatesBefore(std::string_view a, std::string_view b) {
    // Example: "nina" and "Nina" tie on base letters and on lowered bytes, and the third level
    // puts lower-case "nina" first. Plain byte order settles any tie left after that.
    if (const int c = CompareBy(a, b, PrimaryWeight))
        return c < 0;
    if (const int c = CompareBy(a, b, [](std::uint8_t x) { return int{LowerCp1252(x)}; }))
        return c < 0;
    if (const int c = CompareBy(a, b, [](std::uint8_t x) { return LowerCp1252(x) != x ? 1 : 0; }))
        return c < 0;
    return a < b;
}

using Stamp = std::array<std::int64_t, 7>;

// Device, inode, size, and modification and change times to the nanosecond; EnsureLoaded reloads
// when any of them differ.
Stamp StampOf(const struct stat& st) {
    return {
        static_cast<std::int64_t>(st.st_dev),          static_cast<std::int64_t>(st.st_ino),
        static_cast<std::int64_t>(st.st_size),         static_cast<std::int64_t>(st.st_mtim.tv_sec),
        static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
        static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

// The file's identity now; nullopt when it cannot be told (missing, say).
std::optional<Stamp> CurrentStamp(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return StampOf(st);
}

// Reads the whole file through one descriptor, so that the identity belongs to the bytes read.
std::optional<std::string> ReadStamped(const std::filesystem::path& path, Stamp& stamp) {
    RawFile fd(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.fd(), &st) != 0)
        return std::nullopt;
    stamp = StampOf(st);
    std::string content;
    char chunk[16384];
    for (;;) {
        // Each read starts at the length already collected; the loop ends at the first zero-length
        // read and fails on any error.
        const std::int64_t n =
            fd.ReadSome(static_cast<std::int64_t>(content.size()), chunk, sizeof chunk);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return content;
        content.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace

EUsersFileDamaged::EUsersFileDamaged(const std::filesystem::path& path)
    : std::runtime_error("El archivo de usuarios \"" + path.string() + "\" está dañado.") {}

void TArchivo::DeriveKey(std::string_view passphrase) {
    // Fills the whole of key_ from the passphrase.
    GenerateLMDKey(key_.data(), key_.size(), passphrase);
}

TArchivoVexamousers::TArchivoVexamousers() {
    // Every instance derives the same key from kUsersFilePassphrase before any file is opened.
    DeriveKey(kUsersFilePassphrase);
}

void TArchivoVexamousers::OpenUsersFile(const std::filesystem::path& path) {
    // Only records the path and drops the cached image; the file is read on first use.
    path_ = path;
    buffer_.clear();
    buffer_.reserve(16384);
    loaded_ = false;
}

bool TArchivoVexamousers::Exists() const {
    std::error_code ec;
    // An empty path counts as missing, and a failing existence check reports false instead of
    // throwing.
    return !path_.empty() && std::filesystem::exists(path_, ec);
}

void TArchivoVexamousers::CreateUsersFile(const std::filesystem::path& path,
                                          std::string_view adminPassword) {
    path_ = path;
    CheckFits(adminPassword, kAdminFieldSize, "La contraseña");
    // Writing a header in front of existing users would destroy them; two first starts at
    // once must not both find the file missing.
    FileLock lock(path_, FileLock::Kind::Exclusive);
    if (Exists())
        throw std::runtime_error("El archivo de usuarios \"" + path_.string() + "\" ya existe.");
    // A zero count followed by the administrator field makes a 32-byte file with no users, which
    // Intact accepts.
    std::string header(4, '\0');
    header += LengthAndField(adminPassword, kAdminFieldSize);
    SaveUsersFile(header, kHiddenFileMode);
}

void TArchivoVexamousers::LoadUsersFile() {
    // Cleared first, so a load that throws leaves the cache marked as not loaded.
    loaded_ = false;
    const std::optional<std::string> encrypted = ReadStamped(path_, loadedStamp_);
    if (!encrypted) {
        // A missing file and one that exists but cannot be read get different messages.
        if (!Exists())
            throw std::runtime_error("No se encuentra el archivo de usuarios \"" + path_.string() +
                                     "\".");
        throw std::runtime_error("No se puede abrir el archivo de usuarios \"" + path_.string() +
                                 "\".");
    }
    try {
        // A decryption failure is reported as a damaged file rather than as a cipher error.
        buffer_ = TripleDESDecrypt(*encrypted, key_);
    } catch (const ECipherException&) {
        throw EUsersFileDamaged(path_);
    }
    loaded_ = true;
}

// A missing file has no stamp, which never equals the loaded one, so LoadUsersFile runs and
// reports it.
void TArchivoVexamousers::EnsureLoaded() {
    // Another process may have replaced the file since it was read.
    if (!loaded_ || CurrentStamp(path_) != loadedStamp_)
        LoadUsersFile();
}

void TArchivoVexamousers::CheckIntact() {
    EnsureLoaded();
    if (!Intact())
        throw EUsersFileDamaged(path_);
}

bool TArchivoVexamousers::Modify(const std::function<std::optional<Edit>()>& edit) {
    FileLock lock(path_, FileLock::Kind::Exclusive);
    // What was read before the lock may be out of date: only the file as it is now counts.
    LoadUsersFile();
    if (!Intact())
        throw EUsersFileDamaged(path_);
    // The edit returns nullopt to leave the file untouched, and Modify then returns false.
    const std::optional<Edit> edited = edit();
    if (!edited)
        return false;
    // Edits that set keepMode write with the file's present mode, or kHiddenFileMode when that
    // cannot be read; the others write with kHiddenFileMode.
    SaveUsersFile(edited->plain,
                  edited->keepMode ? FileMode(path_).value_or(kHiddenFileMode) : kHiddenFileMode);
    return true;
}

const std::string& TArchivoVexamousers::PlainContent() {
    EnsureLoaded();
    return buffer_;
}

std::int32_t TArchivoVexamousers::ReadInt32(std::int64_t pos) const {
    // Out-of-range reads give -1, which the callers' range checks refuse as a negative length,
    // count or offset.
    if (pos < 0 || pos + 4 > static_cast<std::int64_t>(buffer_.size()))
        return -1;
    return static_cast<std::int32_t>(GetLE32(buffer_.data() + pos));
}

std::int32_t TArchivoVexamousers::CheckedUserCount() const {
    const std::int32_t n = ReadInt32(0);
    // Example: a 120-byte image claiming 12 users needs 32 + 96 = 128 bytes for its directory
    // alone, so the count is refused.
    if (n < 0 || kHeaderSize + kEntrySize * n > static_cast<std::int64_t>(buffer_.size()))
        return -1;
    return n;
}

bool TArchivoVexamousers::ReadEntry(std::int32_t userCount, std::int32_t index,
                                    UserInfo& info) const {
    const std::int64_t size = static_cast<std::int64_t>(buffer_.size());
    const std::int32_t offset = ReadInt32(kHeaderSize + kEntrySize * index);
    const std::int32_t historyBytes = ReadInt32(kHeaderSize + kEntrySize * index + 4);
    // The record must start past the whole directory and, with its 64 fixed bytes and its history,
    // end inside the image.
    if (offset < kHeaderSize + kEntrySize * userCount || historyBytes < 0 ||
        offset + kRecordFixedSize + historyBytes > size)
        return false;
    // A damaged password length must not read as an empty password that anybody could type.
    const std::int32_t nameLength = ReadInt32(offset);
    const std::int32_t passwordLength = ReadInt32(static_cast<std::int64_t>(offset) + 32);
    constexpr auto kField = static_cast<std::int32_t>(kRecordFieldSize);
    if (nameLength < 0 || nameLength > kField || passwordLength < 0 || passwordLength > kField)
        return false;
    info.index = index;
    info.recordOffset = offset;
    info.historyBytes = historyBytes;
    return true;
}

int TArchivoVexamousers::CountEntries(const UserInfo& info) const {
    // Only whole entries inside the area count, so no entry ever reaches past it.
    const std::size_t area = static_cast<std::size_t>(info.recordOffset + kRecordFixedSize);
    int k = 0;
    // Example: a 16-byte area holds at most five entries in 15 bytes; the count stops earlier at
    // an entry starting with the end marker.
    while (3 * k + 3 <= info.historyBytes &&
           buffer_[area + 3 * static_cast<std::size_t>(k)] != kEndOfList)
        ++k;
    return k;
}

bool TArchivoVexamousers::Intact() const {
    const std::int32_t adminLength = ReadInt32(4);
    if (static_cast<std::int64_t>(buffer_.size()) < kHeaderSize || adminLength < 0 ||
        adminLength > static_cast<std::int32_t>(kAdminFieldSize))
        return false;
    const std::int32_t n = CheckedUserCount();
    if (n < 0)
        return false;
    // Records must follow each other in directory order with no gap, starting right after the
    // directory, and the last must end exactly at the end of the image. Example: one user with a
    // 16-byte history has its directory end at 40, its record at 40, and an image of 120 bytes.
    std::int64_t expected = kHeaderSize + kEntrySize * n;
    for (std::int32_t i = 0; i < n; ++i) {
        UserInfo info;
        if (!ReadEntry(n, i, info) || info.recordOffset != expected)
            return false;
        expected += kRecordFixedSize + info.historyBytes;
    }
    return expected == static_cast<std::int64_t>(buffer_.size());
}

bool TArchivoVexamousers::FindUser(std::string_view name, UserInfo& info) {
    EnsureLoaded();
    const std::int32_t n = CheckedUserCount();
    // Damaged entries are skipped rather than failing the search; names match byte for byte, so
    // case and accents count.
    for (std::int32_t i = 0; i < n; ++i) {
        UserInfo candidate;
        if (!ReadEntry(n, i, candidate))
            continue;
        const auto length = static_cast<std::size_t>(ReadInt32(candidate.recordOffset));
        if (std::string_view(buffer_).substr(static_cast<std::size_t>(candidate.recordOffset) + 4,
                                             length) != name)
            continue;
        // entryCount is filled in only for the user found.
        candidate.entryCount = CountEntries(candidate);
        info = candidate;
        return true;
    }
    return false;
}

std::vector<std::string> TArchivoVexamousers::ListUsers() {
    std::vector<std::string> names;
    // With no file there are no users, and nothing is read or thrown.
    if (!Exists())
        return names;
    EnsureLoaded();
    const std::int32_t n = CheckedUserCount();
    for (std::int32_t i = 0; i < n; ++i) {
        UserInfo info;
        if (!ReadEntry(n, i, info))
            continue;
        names.push_back(buffer_.substr(static_cast<std::size_t>(info.recordOffset) + 4,
                                       static_cast<std::size_t>(ReadInt32(info.recordOffset))));
    }
    // Stable, so identical names keep their directory order.
    std::stable_sort(names.begin(), names.end(), CollatesBefore);
    return names;
}

int TArchivoVexamousers::UserExists(std::string_view name) {
    UserInfo info;
    // The result is the size of the user's history area, not a position; -1 means no such name.
    return FindUser(name, info) ? info.historyBytes : -1;
}

int TArchivoVexamousers::CountHistory(std::string_view name) {
    UserInfo info;
    return FindUser(name, info) ? info.entryCount : -1;
}

std::vector<HistoryEntry> TArchivoVexamousers::ReadHistory(std::string_view name) {
    std::vector<HistoryEntry> entries;
    UserInfo info;
    if (!FindUser(name, info))
        return entries;
    const std::size_t area = static_cast<std::size_t>(info.recordOffset + kRecordFixedSize);
    // entryCount came from CountEntries, so every entry read lies inside the history area.
    for (int k = 0; k < info.entryCount; ++k) {
        const std::size_t at = area + 3 * static_cast<std::size_t>(k);
        entries.push_back({static_cast<std::uint8_t>(buffer_[at]),
                           static_cast<std::uint8_t>(buffer_[at + 1]),
                           static_cast<std::uint8_t>(buffer_[at + 2])});
    }
    return entries;
}

std::string TArchivoVexamousers::GetUserPassword(std::string_view name) {
    UserInfo info;
    if (!FindUser(name, info))
        return {};
    // The password field starts at record offset 36, after the name field and the password length
    // at 32; ReadEntry has already kept that length within 0..28.
    return buffer_.substr(static_cast<std::size_t>(info.recordOffset) + 36,
                          static_cast<std::size_t>(ReadInt32(info.recordOffset + 32)));
}

std::string TArchivoVexamousers::GetAdminPassword() {
    EnsureLoaded();
    const std::int32_t length = ReadInt32(4);
    // An empty text would let anybody in with an empty password: a damaged header is an error.
    if (static_cast<std::int64_t>(buffer_.size()) < kHeaderSize || length < 0 ||
        length > static_cast<std::int32_t>(kAdminFieldSize))
        throw EUsersFileDamaged(path_);
    // The administrator field starts at byte 8, after the count and the length.
    return buffer_.substr(8, static_cast<std::size_t>(length));
}

int TArchivoVexamousers::AddUser(std::string_view name, std::string_view password) {
    // Checked before the lock, so text that cannot be stored throws without touching the file.
    CheckFits(name, kRecordFieldSize, "El nombre");
    CheckFits(password, kRecordFieldSize, "La contraseña");
    int added = -1;
    Modify([&]() -> std::optional<Edit> {
        // Callers look the name up before asking, but another process may have added it since:
        // only the file as it is under the lock tells.
        UserInfo existing;
        if (FindUser(name, existing))
            return std::nullopt;
        const std::int32_t n = CheckedUserCount();
        const auto size = static_cast<std::int64_t>(buffer_.size());
        // Offsets are stored as 32-bit values, so the grown image must stay within their range.
        if (n == std::numeric_limits<std::int32_t>::max() ||
            size + kEntrySize + kRecordFixedSize + kInitialHistoryBytes >
                std::numeric_limits<std::int32_t>::max())
            throw std::runtime_error("No caben más usuarios en el archivo de usuarios \"" +
                                     path_.string() + "\".");
        // The file as the count, directory-entry and record splices leave it, built in one go:
        // the directory grows by one entry, every older record moves 8 bytes on, and the new
        // record goes at the end.
        const auto directoryEnd = static_cast<std::size_t>(kHeaderSize + kEntrySize * n);
        std::string plain;
        plain.reserve(
            static_cast<std::size_t>(size + kEntrySize + kRecordFixedSize + kInitialHistoryBytes));
        plain.append(buffer_, 0, directoryEnd);
        PutInt32(plain, 0, n + 1);
        // Example: one user in a 120-byte image. The count becomes 2, the old entry's offset 40
        // becomes 48, and the new entry points at 128 with 16 history bytes. The new image is 208
        // bytes.
        for (std::int32_t i = 0; i < n; ++i) {
            const auto at = static_cast<std::size_t>(kHeaderSize + kEntrySize * i);
            PutInt32(plain, at,
                     ReadInt32(static_cast<std::int64_t>(at)) +
                         static_cast<std::int32_t>(kEntrySize));
        }
        std::string entry(8, '\0');
        PutInt32(entry, 0, static_cast<std::int32_t>(size + kEntrySize));
        PutInt32(entry, 4, kInitialHistoryBytes);
        plain += entry;
        plain.append(buffer_, directoryEnd);
        plain += LengthAndField(name, kRecordFieldSize);
        plain += LengthAndField(password, kRecordFieldSize);
        plain.append(static_cast<std::size_t>(kInitialHistoryBytes), kEndOfList);
        // The result is the user count after the addition, or -1 when the name turned up under the
        // lock.
        added = n + 1;
        return Edit{std::move(plain), false};
    });
    return added;
}

bool TArchivoVexamousers::SetUserPassword(std::string_view name, std::string_view password) {
    CheckFits(password, kRecordFieldSize, "La contraseña");
    return Modify([&]() -> std::optional<Edit> {
        UserInfo info;
        if (!FindUser(name, info))
            return std::nullopt;
        std::string plain = buffer_;
        // Only the 32 bytes of length and password field change, so the image keeps its size.
        plain.replace(static_cast<std::size_t>(info.recordOffset) + 32, 4 + kRecordFieldSize,
                      LengthAndField(password, kRecordFieldSize));
        return Edit{std::move(plain)};
    });
}

TArchivoVexamousers::ProfileChange TArchivoVexamousers::SetUserProfile(std::string_view name,
                                                                       std::string_view newName,
                                                                       std::string_view password) {
    CheckFits(newName, kRecordFieldSize, "El nombre");
    CheckFits(password, kRecordFieldSize, "La contraseña");
    // Stays NoSuchUser when the user is gone by the time the lock is held.
    ProfileChange result = ProfileChange::NoSuchUser;
    Modify([&]() -> std::optional<Edit> {
        UserInfo info;
        if (!FindUser(name, info))
            return std::nullopt;
        // Looked up under the lock: another process may have taken the name meanwhile.
        UserInfo other;
        // Keeping the same name needs no lookup, since the lookup would find this very user.
        if (newName != name && FindUser(newName, other)) {
            result = ProfileChange::NameTaken;
            return std::nullopt;
        }
        std::string plain = buffer_;
        const auto at = static_cast<std::size_t>(info.recordOffset);
        plain.replace(at, 4 + kRecordFieldSize, LengthAndField(newName, kRecordFieldSize));
        plain.replace(at + 32, 4 + kRecordFieldSize, LengthAndField(password, kRecordFieldSize));
        result = ProfileChange::Changed;
        return Edit{std::move(plain)};
    });
    return result;
}

bool TArchivoVexamousers::SetAdminPassword(std::string_view password) {
    CheckFits(password, kAdminFieldSize, "La contraseña");
    return Modify([&]() -> std::optional<Edit> {
        std::string plain = buffer_;
        // Rewrites bytes 4 to 31, the administrator length and field, leaving the count and the
        // users as they are.
        plain.replace(4, 4 + kAdminFieldSize, LengthAndField(password, kAdminFieldSize));
        return Edit{std::move(plain)};
    });
}

bool TArchivoVexamousers::ClearHistory(std::string_view name) {
    return Modify([&]() -> std::optional<Edit> {
        UserInfo info;
        if (!FindUser(name, info))
            return std::nullopt;
        std::string plain = buffer_;
        // Filling the whole area with end markers leaves zero entries while keeping the area's
        // size and every offset.
        std::fill_n(plain.begin() + info.recordOffset + kRecordFixedSize, info.historyBytes,
                    kEndOfList);
        return Edit{std::move(plain)};
    });
}

bool TArchivoVexamousers::DeleteUser(std::string_view name) {
    return Modify([&]() -> std::optional<Edit> {
        UserInfo info;
        if (!FindUser(name, info))
            return std::nullopt;
        const std::int32_t n = CheckedUserCount();
        const std::int64_t recordLength = kRecordFixedSize + info.historyBytes;
        // Count, directory and record splices in one: the directory loses the entry (records
        // move 8 bytes back), and the records that followed the removed one move back by its
        // length.
        std::string plain;
        plain.reserve(buffer_.size());
        plain.append(buffer_, 0, static_cast<std::size_t>(kHeaderSize));
        PutInt32(plain, 0, n - 1);
        for (std::int32_t j = 0; j < n; ++j) {
            if (j == info.index)
                continue;
            const std::int64_t at = kHeaderSize + kEntrySize * j;
            const std::int32_t original = ReadInt32(at);
            // Every remaining record moves back by the removed directory entry, and those after
            // the removed record also move back by its length. Example: with records at 48 and
            // 128, each 80 bytes, removing the first moves the second to 128 - 8 - 80 = 40.
            std::int64_t offset = static_cast<std::int64_t>(original) - kEntrySize;
            if (original > info.recordOffset)
                offset -= recordLength;
            std::string entry(8, '\0');
            PutInt32(entry, 0, static_cast<std::int32_t>(offset));
            PutInt32(entry, 4, ReadInt32(at + 4));
            plain += entry;
        }
        const auto directoryEnd = static_cast<std::size_t>(kHeaderSize + kEntrySize * n);
        const auto recordStart = static_cast<std::size_t>(info.recordOffset);
        // The records before the removed one, then everything after it.
        plain.append(buffer_, directoryEnd, recordStart - directoryEnd);
        plain.append(buffer_, recordStart + static_cast<std::size_t>(recordLength));
        return Edit{std::move(plain), false};
    });
}

bool TArchivoVexamousers::DeleteAllUsers() {
    return Modify([&]() -> std::optional<Edit> {
        // Only the header survives, with a zero count, so the administrator password stays.
        std::string plain = buffer_.substr(0, static_cast<std::size_t>(kHeaderSize));
        PutInt32(plain, 0, 0);
        return Edit{std::move(plain), false};
    });
}

bool TArchivoVexamousers::RecordResult(std::string_view name, int presented, int right, int wrong) {
    return Modify([&]() -> std::optional<Edit> {
        UserInfo info;
        if (!FindUser(name, info))
            return std::nullopt;
        const std::string entry = {StoredCount(presented), StoredCount(right), StoredCount(wrong)};
        const std::size_t pos = static_cast<std::size_t>(info.recordOffset + kRecordFixedSize) +
                                3 * static_cast<std::size_t>(info.entryCount);
        std::string plain;
        // With room left, the next free slot is overwritten in place and the image keeps its size.
        if (3 * info.entryCount + 3 <= info.historyBytes) {
            plain = buffer_;
            plain.replace(pos, 3, entry);
            return Edit{std::move(plain)};
        }
        // If the grown image would pass the 32-bit range, the result is not recorded and
        // RecordResult returns false.
        if (static_cast<std::int64_t>(buffer_.size()) + kHistoryGrowth >
            std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        // The area is full: it grows by 16 bytes (the entry and thirteen end markers) at the
        // entry's position, and every record after this one moves 16 bytes on.
        plain.reserve(buffer_.size() + kHistoryGrowth);
        plain.append(buffer_, 0, pos);
        plain += entry;
        // Example: a full 16-byte area with five entries and one marker grows to 32 bytes: the
        // fifteen entry bytes, the new three, thirteen markers, then the old marker.
        plain.append(kHistoryGrowth - 3, kEndOfList);
        plain.append(buffer_, pos);
        const std::int32_t n = CheckedUserCount();
        // The insertion lies after the directory, so each directory entry is still at its old
        // position in plain and is patched there: this user's history size grows by 16, and later
        // records' offsets grow by 16.
        for (std::int32_t j = 0; j < n; ++j) {
            const std::int64_t at = kHeaderSize + kEntrySize * j;
            const std::int32_t offset = ReadInt32(at);
            if (j == info.index)
                PutInt32(plain, static_cast<std::size_t>(at + 4),
                         info.historyBytes + kHistoryGrowth);
            else if (offset > info.recordOffset)
                PutInt32(plain, static_cast<std::size_t>(at), offset + kHistoryGrowth);
        }
        return Edit{std::move(plain), false};
    });
}

void TArchivoVexamousers::SaveUsersFile(const std::string& plain, std::filesystem::perms mode) {
    // Cleared before writing, so the next read reloads from disk whether or not the write
    // succeeded.
    loaded_ = false;
    if (!WriteFileAtomically(path_, TripleDESEncrypt(plain, key_), mode))
        throw std::runtime_error("No se puede escribir el archivo de usuarios \"" + path_.string() +
                                 "\".");
}

} // namespace vexamo

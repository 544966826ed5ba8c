// Fuzzes the users file: decryption of arbitrary bytes, and every lookup and change over
// arbitrary plain content (the input is encrypted and written as the users file first).

#include "platform/Files.h"
#include "users/UsersFile.h"

#include "ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

const fs::path& Folder() {
    return vexamo::fuzz::ScratchFolder("vexamo-fuzz-users");
}

// Aborting is how the fuzzer is told that a property failed.
void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Decrypting in memory and through the stream must fail together or succeed together, and when
// both succeed they must give the same text.
void Decryption(const std::string& bytes, const vexamo::TKey128& key) {
    std::string memory;
    bool memoryFailed = false;
    try {
        memory = vexamo::TripleDESDecrypt(bytes, key);
    } catch (const vexamo::ECipherException&) {
        memoryFailed = true;
    }
    std::istringstream in(bytes);
    std::ostringstream out;
    bool streamFailed = false;
    try {
        vexamo::TripleDESEncryptStream(in, out, key, false);
    } catch (const vexamo::ECipherException&) {
        streamFailed = true;
    }
    Check(memoryFailed == streamFailed);
    if (!memoryFailed) {
        Check(out.str() == memory);
        // Whole blocks but the last, then the 0 to 7 bytes its count keeps; a tail is ignored.
        const std::size_t blocks = bytes.size() / 8;
        // With 20 bytes there are 2 whole blocks and a 4-byte tail that is ignored; the result has
        // 8 bytes of the first block plus 0 to 7 bytes kept by the last, so 8 to 15 bytes.
        Check(memory.size() >= 8 * (blocks - 1) && memory.size() <= 8 * (blocks - 1) + 7);
        // The blocks before the last decrypt the same whether or not the tail is there.
        Check(memory.compare(0, 8 * (blocks - 1),
                             vexamo::TripleDESDecrypt(bytes.substr(0, 8 * blocks), key), 0,
                             8 * (blocks - 1)) == 0);
    }
    // Encrypting any bytes and decrypting them gives back exactly those bytes, whatever their
    // length.
    Check(vexamo::TripleDESDecrypt(vexamo::TripleDESEncrypt(bytes, key), key) == bytes);
}

void Lookups(vexamo::TArchivoVexamousers& users, const std::string& extraName) {
    try {
        // A password read from the header must be at most 24 characters; a runtime_error from a
        // damaged header is accepted.
        Check(users.GetAdminPassword().size() <= 24);
    } catch (const std::runtime_error&) {
        // a damaged header
    }
    std::vector<std::string> names = users.ListUsers();
    // A name taken from the input is looked up as well, so that names which may not exist are
    // tried too.
    names.push_back(extraName);
    for (const auto& name : names) {
        vexamo::TArchivoVexamousers::UserInfo info;
        const bool found = users.FindUser(name, info);
        const int count = users.CountHistory(name);
        const auto history = users.ReadHistory(name);
        // FindUser succeeds exactly when CountHistory is non-negative; ReadHistory gives that many
        // entries, or none for an unknown name; UserExists returns the history byte count, or -1
        // for an unknown name.
        Check(found == (count >= 0));
        Check(history.size() == static_cast<std::size_t>(found ? count : 0));
        Check(users.UserExists(name) == (found ? info.historyBytes : -1));
        Check(users.GetUserPassword(name).size() <= 28);
        // Each history entry takes at least 3 bytes.
        if (found)
            Check(info.entryCount * 3 <= info.historyBytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vexamo::TKey128 key = vexamo::UsersFileKey();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Decryption(bytes, key);

    const fs::path file = Folder() / vexamo::kUsersFileName;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        // The input is encrypted here, so that the opened users file decrypts to the fuzz bytes as
        // its plain content.
        out << vexamo::TripleDESEncrypt(bytes, key);
    }
    vexamo::TArchivoVexamousers users;
    users.OpenUsersFile(file);
    // The first data[0] % 20 bytes of the input: with data[0] = 45, 5 bytes. An empty input gives
    // an empty name.
    const std::string extra =
        size > 0 ? bytes.substr(0, std::min<std::size_t>(size, data[0] % 20)) : "";
    Lookups(users, extra);

    // Changes, each followed by the lookups on what it wrote. A file that is not intact is
    // refused with EUsersFileDamaged, and then nothing may have been written.
    const auto change = [&](auto&& write) {
        // The file is read before each change, so that a refused change can be shown to have
        // written nothing.
        const auto before = vexamo::ReadWholeFile(file);
        try {
            write();
        } catch (const vexamo::EUsersFileDamaged&) {
            Check(vexamo::ReadWholeFile(file) == before);
        }
    };
    const std::vector<std::string> names = users.ListUsers();
    // An existing user chosen by the input size, or the extra name when the file lists no users.
    const std::string target = names.empty() ? extra : names[size % names.size()];
    // From data[1]: 0 gives -30 and 255 gives 480, so negative and large results are tried; inputs
    // shorter than two bytes give 10.
    const int p = size > 1 ? data[1] * 2 - 30 : 10;
    change([&] { users.RecordResult(target, p, p / 2, p / 3); });
    Lookups(users, target);
    change([&] { users.SetUserPassword(target, "nueva"); });
    change([&] { users.ClearHistory(target); });
    // Values beyond the usual ranges, including a negative one.
    change([&] { users.RecordResult(target, 300, 255, -1); });
    Lookups(users, target);
    const int before = static_cast<int>(users.ListUsers().size());
    change([&] {
        // A non-negative result means the user was added, and then the list must not have shrunk.
        if (users.AddUser("fuzz", "clave") >= 0)
            Check(static_cast<int>(users.ListUsers().size()) >= before);
    });
    Lookups(users, "fuzz");
    change([&] { users.DeleteUser(target); });
    Lookups(users, target);
    change([&] { users.SetAdminPassword("admin"); });
    Lookups(users, extra);
    change([&] {
        // Once DeleteAllUsers reports success, no user may be listed.
        if (users.DeleteAllUsers())
            Check(users.ListUsers().empty());
    });
    return 0;
}

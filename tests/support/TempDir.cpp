/*
 * Implements TempDir and the byte helpers tests use for hand-made fixtures. The constructor makes
 * a uniquely named folder with mkdtemp and throws when it cannot; the destructor removes the whole
 * tree and ignores errors. Whole-file reads and writes are binary and throw on failure, and the
 * little-endian helpers wrap the platform's versions with bounds handling.
 */
#include "TempDir.h"

#include "platform/LittleEndian.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vexamo::testing {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vexamo-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void PutLE32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    // Writing past the end first grows the string with zero bytes: an empty string with offset 2
    // becomes 6 bytes, the first two zero.
    if (bytes.size() < offset + 4)
        bytes.resize(offset + 4, '\0');
    vexamo::PutLE32(bytes.data() + offset, value);
}

std::uint32_t GetLE32(std::string_view bytes, std::size_t offset) {
    // Reading past the end throws instead of touching memory beyond the string.
    if (bytes.size() < offset + 4)
        throw std::out_of_range("GetLE32 past the end");
    return vexamo::GetLE32(bytes.data() + offset);
}

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ' ';
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        // The high nibble comes first, so byte 0x0b prints as "0b".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace vexamo::testing

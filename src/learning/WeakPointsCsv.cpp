// "Exportar respuestas...": the user's rows as CSV for a spreadsheet.

#include "learning/WeakPoints.h"

#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <charconv>
#include <cmath>
#include <ctime>

namespace vexamo {

namespace {

// The sixteen column names, in the same order as the fields AnswersCsv writes for each row.
constexpr std::string_view kHeader =
    "id,usuario,clave_pregunta,materia,examen,numero_pregunta,test,posicion,num_respuestas,"
    "correcta,elegida,tachadas,certeza,segundos,modo,fecha_utc";

// Fields without a comma, quote or line end go out bare. Any other field is wrapped in quotes,
// with each quote doubled, so José "Pepe" Núñez becomes "José ""Pepe"" Núñez". Bytes of multi-byte
// UTF-8 characters are all 0x80 or above, so they never match the search.
void Field(std::string& out, std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// std::to_chars ignores the locale. The 24-byte buffer holds any 64-bit value, which is at most 20
// characters with its sign.
void Number(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// Seconds with a point and at most three decimals, whatever the locale.
void Seconds(std::string& out, double seconds) {
    // The value is rounded to whole milliseconds before it is printed, so 12.2504 becomes 12.25.
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::round(seconds * 1000) / 1000,
                      std::chars_format::fixed);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    // "12.250" reads as "12.25"; "3.000" as "3".
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    out += text;
}

// "2026-03-01 09:05:07", UTC: a form every spreadsheet reads as a date and time.
void Time(std::string& out, std::int64_t ms) {
    // This rounds toward the earlier second for times before the epoch. For example, -1 ms gives
    // 0, then -1, which is 1969-12-31 23:59:59 rather than 00:00:00.
    std::int64_t seconds = ms / 1000;
    if (ms < 0 && ms % 1000 != 0)
        --seconds;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    char buffer[32];
    // If the time cannot be converted or formatted, nothing is appended and the field stays empty.
    if (!::gmtime_r(&t, &tm) || std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm) == 0)
        return;
    out += buffer;
}

// A blank answer leaves the field empty instead of writing the blank marker.
void Letter(std::string& out, char letter) {
    if (letter != kBlankAnswer)
        out += letter;
}

} // namespace

std::string AnswersCsv(std::span<const AnswerRow> rows) {
    std::string out;
    // This is only a capacity guess of about 160 bytes per line, header included. The output grows
    // past it as needed.
    out.reserve(160 * (rows.size() + 1));
    out += kHeader;
    out += "\r\n";
    for (const AnswerRow& r : rows) {
        Field(out, r.id);
        out += ',';
        // User, subject and exam type are held in Windows-1252 and are converted to UTF-8 here.
        // The id, key and test id are written as they are.
        Field(out, Cp1252ToUtf8(r.user));
        out += ',';
        Field(out, r.questionKey);
        out += ',';
        Field(out, Cp1252ToUtf8(r.subject));
        out += ',';
        Field(out, Cp1252ToUtf8(r.examType));
        out += ',';
        Number(out, r.questionNumber + 1); // numbered from 1, as the windows show questions
        out += ',';
        Field(out, r.testId);
        out += ',';
        // Positions are also shown counted from 1, so a position of 0 is written as 1.
        Number(out, r.position + 1);
        out += ',';
        Number(out, r.answerCount);
        out += ',';
        Letter(out, r.right);
        out += ',';
        Letter(out, r.chosen);
        out += ',';
        // Bits 0 to 4 become the letters A to E. For example, 0b10101 gives "ACE". Higher bits are
        // never written.
        for (int i = 0; i < 5; ++i)
            if (r.struckOut & (1u << i))
                out += static_cast<char>('A' + i);
        out += ',';
        Number(out, r.certainty);
        out += ',';
        Seconds(out, r.seconds);
        out += ',';
        out += ModeText(r.mode);
        out += ',';
        Time(out, r.answeredAtMs);
        out += "\r\n";
    }
    return out;
}

bool ExportAnswersCsv(const std::filesystem::path& file, std::span<const AnswerRow> rows,
                      std::string& error) {
    using std::filesystem::perms;
    // Read and write for the owner, read only for group and others.
    const perms mode =
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    // The whole CSV is built in memory before the file is written.
    if (WriteFileAtomically(file, AnswersCsv(rows), mode))
        return true;
    error = "No se ha podido escribir el archivo \"" + file.string() + "\".";
    return false;
}

} // namespace vexamo

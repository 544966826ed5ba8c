/*
 * Decodes raw import files into UTF-8, offers the text helpers the readers share, and checks each
 * parsed question before it becomes a stored record. A reader calls DecodeText first, then parses
 * with SplitLines, Trim and CleanText, and hands each Candidate to Accept. Accept adds either an
 * ImportedQuestion to result.questions or a Spanish reason to result.skipped. Its checks run in a
 * fixed order: answer count, key range, empty fields, characters Windows-1252 lacks, then stored
 * length, lines that would read as the key line, and finally CheckRecordToWrite. Writers go the
 * other way through StoredToUtf8, KeyIndex and StoredAnswers.
 */
#include "quizformats/InterchangeParts.h"

#include "bank/QuestionRecord.h"
#include "platform/Cp1252.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace vexamo {

const char* FormatName(QuestionFormat format) {
    switch (format) {
    case QuestionFormat::Gift:
        return "GIFT";
    case QuestionFormat::Aiken:
        return "Aiken";
    case QuestionFormat::MoodleXml:
        return "Moodle XML";
    case QuestionFormat::Csv:
        return "CSV";
    }
    // Reached only when `format` holds a value that none of the cases names.
    return "";
}

const char* FormatExtension(QuestionFormat format) {
    switch (format) {
    case QuestionFormat::Gift:
        return "gift";
    case QuestionFormat::Aiken:
        return "txt";
    case QuestionFormat::MoodleXml:
        return "xml";
    case QuestionFormat::Csv:
        return "csv";
    }
    return "";
}

namespace interchange {

namespace {

// Index 0 gives "la respuesta a)" and 4 gives "la respuesta e)"; Accept never passes more than 4,
// because it refuses more than five answers first.
std::string AnswerLabel(std::size_t index) {
    return std::string("la respuesta ") + static_cast<char>('a' + index) + ")";
}

// The first character of `utf8` that Windows-1252 lacks, named for a reason; empty when none.
// A combining mark is named with the letter it sits on, never alone.
std::string UnstorableCharacter(std::string_view utf8) {
    // Start offset and code point of the last storable character, so a combining mark can be
    // reported together with the letter it follows.
    std::size_t previous = 0;
    char32_t previousCp = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t cp = NextUtf8CodePoint(utf8, i);
        if (UnicodeToCp1252(cp) < 0) {
            // A mark at byte 0 has no letter to attach to, so only its code point is named.
            if (IsCombiningMark(cp) && start == 0) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
                return std::string("un acento sin letra delante (") + code + ")";
            }
            std::size_t from = start;
            std::vector<char32_t> points{cp};
            if (IsCombiningMark(cp) && start > 0) {
                from = previous;
                points.insert(points.begin(), previousCp);
            }
            // Later combining marks are taken into the same report, and `i` moves past them so the
            // quoted substring covers them. For example, "q" followed by U+0307 and U+0323 is
            // reported as one character with the codes "U+0071 U+0307 U+0323".
            for (std::size_t next = i; next < utf8.size();) {
                const char32_t more = NextUtf8CodePoint(utf8, next);
                if (!IsCombiningMark(more))
                    break;
                points.push_back(more);
                i = next;
            }
            std::string codes;
            for (const char32_t p : points) {
                char code[16];
                // %04X pads to four hex digits, giving "U+0301" rather than "U+301"; 16 bytes hold
                // even "U+10FFFF".
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(p));
                codes += (codes.empty() ? "" : " ") + std::string(code);
            }
            return "el carácter \"" + std::string(utf8.substr(from, i - from)) + "\" (" + codes +
                   ")";
        }
        previous = start;
        previousCp = cp;
    }
    return {};
}

} // namespace

std::string_view Trim(std::string_view text) {
    // U+00A0 is C2 A0 in UTF-8; neither byte can be part of another character there.
    constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    // Repeats until a pass removes nothing, since dropping a no-break space can expose more
    // blanks. For example, " \xC2\xA0 x" loses the space, then the no-break space, then the next
    // space on a second pass.
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        // Bytes up to 0x20 are ASCII controls and space; every byte of a multi-byte UTF-8
        // character is 0x80 or higher, so no character is cut.
        while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
            text.remove_prefix(1);
            trimmed = true;
        }
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
            text.remove_suffix(1);
            trimmed = true;
        }
        if (StartsWith(text, kNoBreakSpace)) {
            text.remove_prefix(2);
            trimmed = true;
        }
        if (text.size() >= 2 && text.substr(text.size() - 2) == kNoBreakSpace) {
            text.remove_suffix(2);
            trimmed = true;
        }
    }
    return text;
}

// Composing accents first lets a letter plus its combining mark become one precomposed character
// before the Windows-1252 check. Blanks inside the text are kept as they are.
std::string CleanText(std::string_view text) {
    std::string out = ComposeAccents(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F')
            c = ' ';
    // Copies the trimmed view into a new string before `out` goes away.
    return std::string(Trim(out));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a shorter text compares unequal; an empty prefix
    // always matches.
    return text.substr(0, prefix.size()) == prefix;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Line texts exclude their terminators. "a\r\nb\rc\n" gives {"a",0}, {"b",3} and {"c",5}. A final
// terminator adds no empty line, but "a\n\n" gives "a" and an empty line at offset 2. Empty text
// gives no lines.
std::vector<TextLine> SplitLines(std::string_view text) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back({text.substr(start, i - start), start});
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back({text.substr(start), start});
    return lines;
}

void Skip(ImportResult& result, int line, std::string reason) {
    result.skipped.push_back({line, std::move(reason)});
}

void Accept(ImportResult& result, const Candidate& candidate) {
    const int line = candidate.line;
    const std::size_t count = candidate.answers.size();
    // Count and key are checked on the raw candidate, before any text is cleaned.
    if (count < 4) {
        Skip(result, line,
             count == 1 ? "tiene 1 respuesta; hacen falta 4 o 5"
                        : "tiene " + std::to_string(count) + " respuestas; hacen falta 4 o 5");
        return;
    }
    if (count > 5) {
        Skip(result, line, "tiene " + std::to_string(count) + " respuestas; caben como máximo 5");
        return;
    }
    // `right` stays -1 when the reader marked no answer as right.
    if (candidate.right < 0 || static_cast<std::size_t>(candidate.right) >= count) {
        Skip(result, line, "no tiene ninguna respuesta correcta");
        return;
    }

    // fields[0] is the question and fields[1..] the answers; labels runs parallel to it so each
    // message can name the field.
    std::vector<std::string> fields{CleanText(candidate.text)};
    std::vector<std::string> labels{"el enunciado"};
    for (std::size_t a = 0; a < count; ++a) {
        fields.push_back(CleanText(candidate.answers[a]));
        labels.push_back(AnswerLabel(a));
    }
    // Runs after cleaning, so an answer that held only blanks or line breaks counts as empty.
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (fields[f].empty()) {
            Skip(result, line, labels[f] + (f == 0 ? " está vacío" : " está vacía"));
            return;
        }
    // Runs before conversion, so Utf8ToCp1252 receives only characters it can represent.
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (const std::string bad = UnstorableCharacter(fields[f]); !bad.empty()) {
            Skip(result, line,
                 labels[f] + " contiene " + bad + ", que Windows-1252 no puede guardar");
            return;
        }

    ImportedQuestion imported;
    imported.line = line;
    QuestionRecord& record = imported.record;
    record.text = Utf8ToCp1252(fields[0]);
    for (std::size_t a = 0; a < count; ++a)
        record.answers.push_back(Utf8ToCp1252(fields[a + 1]));
    // With right 2, lowerKey gives "c" and otherwise "C".
    record.key =
        std::string(1, static_cast<char>((candidate.lowerKey ? 'a' : 'A') + candidate.right));

    // Points into `record`, whose strings are not changed after this point; index f lines up with
    // labels[f].
    std::vector<const std::string*> stored{&record.text};
    for (const std::string& answer : record.answers)
        stored.push_back(&answer);
    // Measured on the converted bytes, one per character: "é" takes two bytes in UTF-8 but one
    // when stored.
    for (std::size_t f = 0; f < stored.size(); ++f)
        if (stored[f]->size() > kMaxLineLength) {
            Skip(result, line,
                 labels[f] + " tiene " + std::to_string(stored[f]->size()) +
                     " caracteres; una línea admite como máximo 1023");
            return;
        }
    // Starts at 1, so only answers are tested for a leading "=".
    for (std::size_t a = 1; a < stored.size(); ++a)
        if (stored[a]->front() == '=') {
            Skip(result, line,
                 labels[a] + " empieza por \"=\" y se leería como la línea de la solución");
            return;
        }
    // Starts at 0, so the question text is tested too.
    for (std::size_t f = 0; f < stored.size(); ++f)
        if (EndsLikeKeyLine(*stored[f])) {
            Skip(result, line,
                 labels[f] + " acaba en \"=\" y una letra de la A a la E, y se leería como la "
                             "línea de la solución");
            return;
        }
    // Whatever else the editor would refuse is refused here too.
    if (const RecordParse check = CheckRecordToWrite(record, count == 4); !check.ok()) {
        // Trimmed because the message it receives may carry blanks at either end.
        Skip(result, line, std::string(Trim(RecordToWriteMessage(check.broken))));
        return;
    }
    result.questions.push_back(std::move(imported));
}

std::string StoredToUtf8(std::string_view cp1252) {
    return Cp1252ToUtf8(cp1252);
}

int KeyIndex(const QuestionRecord& question) {
    // An empty key means no answer is marked.
    if (question.key.empty())
        return -1;
    return KeyLetterAnswer(static_cast<unsigned char>(question.key.front()));
}

// Always yields four entries, padded with empty views when the record has fewer answers. The views
// point into `question`, which must outlive them.
std::vector<std::string_view> StoredAnswers(const QuestionRecord& question) {
    std::vector<std::string_view> answers;
    for (std::size_t a = 0; a < 5; ++a) {
        const std::string_view answer = a < question.answers.size()
                                            ? std::string_view(question.answers[a])
                                            : std::string_view();
        if (a < 4 || !answer.empty())
            answers.push_back(answer);
    }
    return answers;
}

} // namespace interchange

// ---------------------------------------------------------------------------------------------

namespace {

// Rejects overlong forms, surrogates and code points above U+10FFFF. Lead bytes C0, C1 and F5 to
// FF are refused outright.
bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        // Fewer than `extra` bytes remain after the lead byte. For "\xE2\x82" at the end, 2 <= 2,
        // so it fails.
        if (s.size() - i <= static_cast<std::size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // E0 80 80 decodes to 0 and is refused as overlong; ED A0 80 decodes to U+D800 and is
        // refused as a surrogate.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::optional<std::string> FromUtf16(std::string_view bytes, bool bigEndian) {
    // UTF-16 needs whole two-byte units, so an odd length is refused.
    if (bytes.size() % 2)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        // A high surrogate must be followed by a low one. D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 4 > bytes.size())
                return std::nullopt;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Text has no NUL and hardly any other control character.
bool LooksLikeText(std::string_view text) {
    std::size_t controls = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0)
            return false;
        if (b < ' ' && b != '\t' && b != '\n' && b != '\r' && b != '\f')
            ++controls;
    }
    // Allows one stray control per 100 bytes: a 250-byte text may hold two, since 3 × 100 > 250.
    // Empty text passes.
    return controls * 100 <= text.size();
}

} // namespace

// Tries, in order, a UTF-8 byte order mark, a UTF-16 byte order mark, BOM-less valid UTF-8, and
// otherwise Windows-1252. `why` may be null.
std::optional<std::string> DecodeText(std::string_view bytes, std::string* why) {
    auto refuse = [why](const char* reason) -> std::optional<std::string> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const char* notText = "El archivo no es un archivo de texto.";
    std::optional<std::string> text;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        if (!IsValidUtf8(bytes.substr(3)))
            return refuse(notText);
        text = std::string(bytes.substr(3));
    } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        // FE FF marks big-endian order and FF FE little-endian.
        text = FromUtf16(bytes.substr(2), bytes[0] == '\xFE');
        if (!text)
            return refuse(notText);
    } else if (IsValidUtf8(bytes)) {
        text = std::string(bytes);
    } else {
        // Every byte maps to some character here, so text in this branch can only be refused by
        // the checks below.
        text = Cp1252ToUtf8(bytes);
    }
    // Runs on the decoded text, so the zero bytes that UTF-16 holds never count against it.
    if (!LooksLikeText(*text))
        return refuse(notText);
    if (interchange::Trim(*text).empty())
        return refuse("El archivo está vacío.");
    return text;
}

} // namespace vexamo

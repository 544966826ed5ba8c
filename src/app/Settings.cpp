/*
 * Writes and reads the settings text file. FormatSettings lays out options, check boxes, number
 * fields, a heading, the window state, numbered window blocks, the font and two colours in a fixed
 * order. ParseSettings splits the text into whitespace-separated words with their line numbers and
 * finds the heading and the window-state word. It reads options before them, window blocks after
 * them up to the colour words, and colours anywhere. It starts from a given SettingsData, so
 * anything missing or bad keeps its current value. ReadSettingsFile adds a bounded read, and
 * WriteSettingsFile an atomic write that keeps the file's mode.
 */
#include "app/Settings.h"

#include "platform/Files.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <vector>

namespace vexamo {
namespace {

// The UTF-8 byte order mark, dropped when a file starts with it.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Matched as the start of a word, since the number may follow with or without a space.
constexpr std::string_view kStateWord = "Form1_WindowState=";
constexpr std::string_view kQuestionColourWord = "ShapeColorPreguntas";
constexpr std::string_view kAnswerColourWord = "ShapeColorRespuestas";

// The same set as std::isspace in the C locale, but with no dependence on the current locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view YesNo(bool on) {
    return on ? "SI" : "NO";
}

// "%-30s: %-3s\n"
void AppendPadded(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    // Longer names or values are written whole, just without padding.
    if (name.size() < 30)
        out.append(30 - name.size(), ' ');
    out += ": ";
    out += value;
    if (value.size() < 3)
        out.append(3 - value.size(), ' ');
    out += '\n';
}

void AppendNumber(std::string& out, std::int64_t v) {
    out += std::to_string(v);
}

// Valid field text is 1 to maxLength ASCII digits, so no sign, no space and no empty value.
bool IsFieldText(std::string_view text, std::size_t maxLength) {
    return !text.empty() && text.size() <= maxLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole token holding a 32-bit decimal number; "12abc", "+1" and overflow are not numbers.
std::optional<std::int32_t> Number(std::string_view token) {
    std::int32_t v = 0;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, v);
    // ptr != end refuses trailing text such as "12abc". Overflow sets ec to result_out_of_range.
    // from_chars takes no '+' but does take a leading '-'.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return v;
}

// The words of the file, and for each the number of the line it is on.
struct Words {
    // Parallel vectors: line[k] is the zero-based line of t[k], counted by '\n'.
    std::vector<std::string_view> t;
    std::vector<std::size_t> line;
};

// Words are runs of non-space bytes and are views into bytes, which must outlive the result. For
// example "A :\n 5" gives words {A, :, 5} on lines {0, 0, 1}.
Words Split(std::string_view bytes) {
    Words w;
    std::size_t i = 0, line = 0;
    while (i < bytes.size()) {
        for (; i < bytes.size() && IsSpace(bytes[i]); ++i)
            if (bytes[i] == '\n')
                ++line;
        const std::size_t start = i;
        while (i < bytes.size() && !IsSpace(bytes[i]))
            ++i;
        if (i > start) {
            w.t.push_back(bytes.substr(start, i - start));
            w.line.push_back(line);
        }
    }
    return w;
}

// Returns the position of name in names, or -1 when it is absent.
template <std::size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

int NumberFieldIndex(std::string_view name) {
    for (std::size_t i = 0; i < kSettingsNumberFields.size(); ++i)
        if (kSettingsNumberFields[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Reads "name : value" items in [begin, end). An item whose value is bad is skipped by its
// name alone, so the next item's name is seen even when a value is missing.
void ReadOptions(const std::vector<std::string_view>& t, std::size_t begin, std::size_t end,
                 SettingsData& s) {
    for (std::size_t i = begin; i < end; ++i) {
        const std::string_view name = t[i];
        // Font size and test kind are bare words with no value; the last one seen wins.
        if (name == "TamanoFuente8" || name == "TamanoFuente12") {
            s.tamanoFuente12 = name == "TamanoFuente12";
            continue;
        }
        if (name == "TestGeneral" || name == "TestEspecifico") {
            s.testEspecifico = name == "TestEspecifico";
            continue;
        }
        // A name needs ':' and a value, both before end. Otherwise only this word is passed over.
        if (i + 2 >= end || t[i + 1] != ":")
            continue;
        const std::string_view value = t[i + 2];
        const auto number = Number(value);
        const bool yes = value == "SI", no = value == "NO";
        bool taken = false;
        if (name == "PanelMateriasIn" || name == "PanelExportarImprimir") {
            // Heights must be positive. Zero or a negative number leaves the current height.
            if (number && *number > 0) {
                (name == "PanelMateriasIn" ? s.panelMateriasInHeight
                                           : s.panelExportarImprimirHeight) = *number;
                taken = true;
            }
        } else if (name == "BotonOpciones" || name == "FormPregunta->BotonOpciones") {
            if (yes || no) {
                (name == "BotonOpciones" ? s.optionsOpen : s.testOptionsOpen) = yes;
                taken = true;
            }
        } else if (name == "ComboExamenes") {
            if (number && *number >= 0) {
                s.examType = *number;
                taken = true;
            }
        } else if (const int c = IndexOf(kSettingsCheckBoxes, name); c >= 0) {
            if (yes || no) {
                // The topic filter always starts off, even from a file edited by hand.
                s.checks[static_cast<std::size_t>(c)] = yes && c != kCheckTemas;
                taken = true;
            }
        } else if (const int f = NumberFieldIndex(name); f >= 0) {
            if (IsFieldText(value, kSettingsNumberFields[static_cast<std::size_t>(f)].maxLength)) {
                s.numbers[static_cast<std::size_t>(f)] = std::string(value);
                taken = true;
            }
        }
        // Only a taken item skips its ':' and value; a bad value is looked at again as a name. For
        // "ComboExamenes : BotonOpciones : SI", the value BotonOpciones is not a number, so it is
        // reached as a name and read as SI.
        if (taken)
            i += 2;
    }
}

// Window blocks "position name / top left width height" in [begin, end); the font name is the
// line before `end` when no block used it. Blocks are found by name; the position is not
// trusted, since another build may have listed its windows in another order. The four numbers
// must make up the next line, so that a cut line does not borrow the next block's position.
void ReadWindows(const Words& words, std::size_t begin, std::size_t end, bool fontMayFollow,
                 SettingsData& s) {
    const auto& t = words.t;
    const auto& line = words.line;
    std::size_t usedUpTo = begin; // tokens before this belong to a block
    for (std::size_t i = begin; i < end; ++i) {
        const int w = IndexOf(kSettingsWindows, t[i]);
        // A window name needs its four numbers inside the section.
        if (w < 0 || i + 4 >= end)
            continue;
        if (line[i + 1] == line[i] || line[i + 4] != line[i + 1] ||
            (i + 5 < t.size() && line[i + 5] == line[i + 1]))
            continue;
        std::array<std::int32_t, 4> v{};
        bool ok = true;
        for (std::size_t k = 0; k < 4 && ok; ++k) {
            const auto n = Number(t[i + 1 + k]);
            ok = n.has_value();
            if (ok)
                v[k] = *n;
        }
        if (!ok)
            continue;
        // A block whose width or height is not positive is still passed over, but it leaves that
        // window as it was.
        if (v[2] > 0 && v[3] > 0)
            s.windows[static_cast<std::size_t>(w)] = WindowGeometry{v[0], v[1], v[2], v[3]};
        i += 4;
        usedUpTo = i + 1;
    }
    // A font is only read when colour words follow the section and the last word is not part of a
    // block.
    if (!fontMayFollow || end == 0 || end - 1 < usedUpTo)
        return;
    // The font is a line of its own (its spaces were written "_").
    if (end >= 2 && line[end - 2] == line[end - 1])
        return;
    // The word after the section, a colour word, must not share the font's line.
    if (end < t.size() && line[end] == line[end - 1])
        return;
    const std::string_view font = t[end - 1];
    // A number or a window name there is what is left of a cut block, not a font.
    if (Number(font) || IndexOf(kSettingsWindows, font) >= 0)
        return;
    s.fontName.assign(font);
    // Turns the writer's underscores back into spaces. A font name with real underscores comes
    // back with spaces.
    std::replace(s.fontName.begin(), s.fontName.end(), '_', ' ');
}

void ReadColours(const std::vector<std::string_view>& t, std::size_t begin, SettingsData& s) {
    // Scans every word of the file; for each colour the last valid item wins.
    for (std::size_t i = begin; i + 2 < t.size(); ++i) {
        if (t[i + 1] != ":" || (t[i] != kQuestionColourWord && t[i] != kAnswerColourWord))
            continue;
        const auto n = Number(t[i + 2]);
        // A colour must lie in 0..0xFFFFFF, so it fits in 24 bits.
        if (!n || *n < 0 || *n > 0xFFFFFF)
            continue;
        (t[i] == kQuestionColourWord ? s.questionColour : s.answerColour) = *n;
        i += 2;
    }
}

} // namespace

std::string FormatSettings(const SettingsData& s) {
    std::string out;
    // The order here is what the reader's sections rely on: options, then the heading and state,
    // then the windows, then the font and colours.
    out += "PanelMateriasIn : ";
    AppendNumber(out, s.panelMateriasInHeight);
    out += "\n\nPanelExportarImprimir : ";
    AppendNumber(out, s.panelExportarImprimirHeight);
    out += "\n\nBotonOpciones : ";
    out += YesNo(s.optionsOpen);
    out += "\nFormPregunta->BotonOpciones : ";
    out += YesNo(s.testOptionsOpen);
    out += "\n\nComboExamenes : ";
    AppendNumber(out, s.examType);
    out += "\n\n";
    for (std::size_t i = 0; i < kSettingsCheckBoxes.size(); ++i)
        AppendPadded(out, kSettingsCheckBoxes[i],
                     YesNo(static_cast<int>(i) != kCheckTemas && s.checks[i]));
    out += '\n';
    out += s.tamanoFuente12 ? "TamanoFuente12\n" : "TamanoFuente8\n";
    out += s.testEspecifico ? "TestEspecifico\n" : "TestGeneral\n";
    out += '\n';
    for (std::size_t i = 0; i < kSettingsNumberFields.size(); ++i) {
        const NumberFieldSpec& f = kSettingsNumberFields[i];
        // An empty field would let the reader take the next line's name as its value.
        AppendPadded(out, f.name,
                     IsFieldText(s.numbers[i], f.maxLength) ? std::string_view(s.numbers[i])
                                                            : f.defaultText);
    }
    out += '\n';
    out += kSettingsHeading;
    out += "\nForm1_WindowState= ";
    AppendNumber(out, s.windowState);
    out += "\n\n";
    for (std::size_t i = 0; i < kSettingsWindows.size(); ++i) {
        AppendNumber(out, static_cast<std::int64_t>(i));
        out += ' ';
        out += kSettingsWindows[i];
        out += '\n';
        // An unset window is written with WindowGeometry{}'s values. The reader takes them back
        // only if width and height are positive.
        const WindowGeometry g = s.windows[i].value_or(WindowGeometry{});
        char line[64];
        // Four 32-bit numbers with their spaces and two newlines take at most 50 bytes with the
        // terminator, so 64 is enough.
        std::snprintf(line, sizeof line, "%d %d %d %d\n\n", g.top, g.left, g.width, g.height);
        out += line;
    }
    std::string font = s.fontName;
    // Whitespace in the font name becomes '_' so the name stays one word on its own line.
    std::replace_if(font.begin(), font.end(), IsSpace, '_');
    out += font;
    out += "\nShapeColorPreguntas : ";
    AppendNumber(out, s.questionColour);
    out += "\nShapeColorRespuestas : ";
    AppendNumber(out, s.answerColour);
    out += '\n';
    return out;
}

SettingsData ParseSettings(std::string_view bytes, SettingsData s) {
    // Only the first kMaxSettingsBytes count; a byte order mark is dropped after that cut.
    bytes = bytes.substr(0, kMaxSettingsBytes);
    if (bytes.substr(0, kBom.size()) == kBom)
        bytes.remove_prefix(kBom.size());
    const Words words = Split(bytes);
    const std::vector<std::string_view>& t = words.t;
    // The word count serves as "not found" for every search below.
    const std::size_t none = t.size();

    auto find = [&](std::size_t from, auto&& pred) {
        for (std::size_t i = from; i < t.size(); ++i)
            if (pred(t[i]))
                return i;
        return none;
    };
    const std::size_t heading = find(0, [](std::string_view w) { return w == kSettingsHeading; });
    // The state word is looked for from the heading when there is one, otherwise from the start.
    const std::size_t state = find(heading == none ? 0 : heading, [](std::string_view w) {
        return w.substr(0, kStateWord.size()) == kStateWord;
    });
    // Options end at whichever of the two comes first. With neither, every word is read as an
    // option.
    const std::size_t optionsEnd = std::min(heading, state);
    ReadOptions(t, 0, optionsEnd, s);

    // The window section starts after the state (or the heading, when the state is missing).
    std::size_t windowsBegin = none;
    if (state != none) {
        std::string_view rest = t[state].substr(kStateWord.size());
        windowsBegin = state + 1;
        // "Form1_WindowState= 1" leaves rest empty, so the next word is taken as the number, and
        // the windows start after it when it is one.
        if (rest.empty() && state + 1 < t.size()) {
            rest = t[state + 1];
            if (Number(rest))
                windowsBegin = state + 2;
        }
        if (const auto n = Number(rest))
            s.windowState = (*n >= 0 && *n <= 2) ? *n : 0;
    } else if (heading != none) {
        windowsBegin = heading + 1;
    }
    if (windowsBegin != none) {
        const std::size_t colours = find(windowsBegin, [](std::string_view w) {
            return w == kQuestionColourWord || w == kAnswerColourWord;
        });
        // Without colour words the section runs to the end of the text and no font is read.
        ReadWindows(words, windowsBegin, colours, colours != none, s);
    }
    // Colours are searched over the whole text, not only after the windows.
    ReadColours(t, 0, s);
    return s;
}

std::optional<SettingsData> ReadSettingsFile(const std::filesystem::path& file,
                                             const SettingsData& current) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // At most kMaxSettingsBytes are read, and the string is shrunk to what was actually read. A
    // longer file is cut.
    std::string bytes(kMaxSettingsBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return ParseSettings(bytes, current);
}

bool WriteSettingsFile(const std::filesystem::path& file, const SettingsData& data) {
    namespace fs = std::filesystem;
    // An existing file keeps its mode; a new one gets read-write for the owner and read-only for
    // group and others.
    const fs::perms mode = FileMode(file).value_or(fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
    return WriteFileAtomically(file, FormatSettings(data), mode);
}

int ClampExamType(int position, int examTypeCount) {
    // A position outside 0..examTypeCount-1 becomes 0, and so does every position when the count
    // is zero or negative.
    return position >= 0 && position < examTypeCount ? position : 0;
}

} // namespace vexamo

// GIFT: one question per block of lines, blocks parted by blank lines; "//" comment lines;
// "::title::", "$CATEGORY:", a format marker, the text and an answer block in braces, where
// "=" marks the right answer and "~" the wrong ones, "#" starts feedback and "%n%" a weight.
// A backslash takes the special meaning from ~ = # { } : and itself; "\n" is a line break.

#include "quizformats/InterchangeParts.h"

#include <charconv>
#include <string>
#include <vector>

namespace vexamo {

using namespace interchange;

namespace {

// Text whose characters remember whether a backslash made them literal.
struct Marked {
    // The text with escapes resolved; `literal` holds one flag per byte of it, nonzero where a
    // backslash produced that byte. The two stay the same length.
    std::string s;
    std::vector<char> literal;

    std::size_t size() const { return s.size(); }
    // Out-of-range indexes and escaped characters both answer false, so callers can probe past the
    // end or at "\=" without extra checks.
    bool Is(std::size_t i, char c) const { return i < s.size() && s[i] == c && !literal[i]; }
    // The first unescaped `c` at or after `from`.
    std::size_t Find(char c, std::size_t from = 0) const {
        for (std::size_t i = from; i < s.size(); ++i)
            if (Is(i, c))
                return i;
        return std::string::npos;
    }
    std::size_t Find(std::string_view pattern, std::size_t from = 0) const {
        // A match needs every character of the pattern unescaped. "\::" therefore never matches
        // "::".
        for (std::size_t i = from; i + pattern.size() <= s.size(); ++i) {
            bool all = true;
            for (std::size_t k = 0; k < pattern.size() && all; ++k)
                all = Is(i + k, pattern[k]);
            if (all)
                return i;
        }
        return std::string::npos;
    }
    Marked Sub(std::size_t from, std::size_t to = std::string::npos) const {
        // Both bounds are clamped to the size and `from` to `to`, so an out-of-range slice gives
        // an empty Marked instead of throwing.
        to = std::min(to, s.size());
        from = std::min(from, to);
        return {s.substr(from, to - from),
                std::vector<char>(literal.begin() + static_cast<std::ptrdiff_t>(from),
                                  literal.begin() + static_cast<std::ptrdiff_t>(to))};
    }
    Marked Trimmed() const {
        std::size_t a = 0, b = s.size();
        // Only unescaped bytes up to ' ' are trimmed, so a "\n" line break kept at either end
        // survives.
        while (a < b && static_cast<unsigned char>(s[a]) <= ' ' && !literal[a])
            ++a;
        while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ' && !literal[b - 1])
            --b;
        return Sub(a, b);
    }
};

Marked Unescape(std::string_view text) {
    Marked m;
    m.s.reserve(text.size());
    m.literal.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept as an ordinary
        // character.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'n') {
                m.s += '\n';
                m.literal.push_back(1);
                ++i;
                continue;
            }
            // The same seven characters EscapeGift escapes, so written text reads back as literal.
            // A backslash before any other character is kept together with that character.
            if (std::string_view("~=#{}:\\").find(next) != std::string_view::npos) {
                m.s += next;
                m.literal.push_back(1);
                ++i;
                continue;
            }
        }
        m.s += text[i];
        m.literal.push_back(0);
    }
    return m;
}

// Moodle is the format a text without a marker gets (see ReadBlock).
enum class TextFormat { Moodle, Html, Plain, Markdown };

// Takes a leading "[html]", "[moodle]", "[plain]" or "[markdown]" off `text`.
std::optional<TextFormat> TakeFormatMarker(Marked& text) {
    // The prefix is matched on the raw string; only the marker's length is cut, keeping the
    // literal flags of the rest aligned.
    static const std::pair<std::string_view, TextFormat> kMarkers[] = {
        {"[html]", TextFormat::Html},
        {"[moodle]", TextFormat::Moodle},
        {"[plain]", TextFormat::Plain},
        {"[markdown]", TextFormat::Markdown}};
    for (const auto& [marker, format] : kMarkers)
        if (StartsWith(text.s, marker)) {
            text = text.Sub(marker.size());
            return format;
        }
    return std::nullopt;
}

// Plain text of a GIFT text in its format; nullopt when it refers to an image or media.
std::optional<std::string> PlainText(const Marked& text, TextFormat format) {
    switch (format) {
    case TextFormat::Plain:
        return text.s;
    case TextFormat::Markdown:
        if (MarkdownRefersToMedia(text.s))
            return std::nullopt;
        return MarkdownToText(text.s);
    case TextFormat::Moodle:
    case TextFormat::Html:
        if (HtmlRefersToMedia(text.s))
            return std::nullopt;
        return HtmlToText(text.s);
    }
    // Reached only for a value outside the enumerators; the text is then returned as it is.
    return text.s;
}

// One "=" or "~" answer cut out of the answer block.
struct GiftAnswer {
    char mark;                    // '=' or '~'
    std::optional<double> weight; // from "%n%"
    Marked text;
};

// "%n%" at the start of an answer.
std::optional<double> TakeWeight(Marked& text) {
    // For example "%50%Madrid" gives 50 and leaves "Madrid"; "%-25%x" gives -25. A number that
    // does not parse completely, as in "%abc%", leaves the text unchanged.
    if (!text.Is(0, '%'))
        return std::nullopt;
    const std::size_t end = text.Find('%', 1);
    if (end == std::string::npos)
        return std::nullopt;
    const std::string number = std::string(Trim(text.s.substr(1, end - 1)));
    double value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || ptr != number.data() + number.size())
        return std::nullopt;
    text = text.Sub(end + 1);
    return value;
}

const char* kMediaReason = "contiene una imagen o un sonido";

// "// clave: b": the comment the writer puts before a question whose key is stored in lower
// case, so that reading the file back keeps the key as it was.
constexpr std::string_view kKeyComment = "// clave: ";

// The lower-case letter a key comment line names; 0 when the line is not one.
char KeyCommentLetter(std::string_view line) {
    line = Trim(line);
    // The line must be exactly the key comment plus one character. The check at the return accepts
    // only a to e; "// clave: f" or "// clave: bb" give 0.
    if (!StartsWith(line, kKeyComment) || line.size() != kKeyComment.size() + 1)
        return 0;
    const char letter = line.back();
    return letter >= 'a' && letter <= 'e' ? letter : 0;
}

std::string WeightText(double weight) {
    char buffer[32];
    // Shortest round-trip text, so 50.0 prints as "%50%". If the conversion fails, the result is
    // "%%".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, weight);
    return "%" + std::string(buffer, ec == std::errc() ? end : buffer) + "%";
}

// `lowerKey`: the letter of a key comment before the block, or 0.
void ReadBlock(ImportResult& result, const Marked& whole, int line, char lowerKey) {
    // Steps run in order: drop the category line, drop the title, cut out the braces, then
    // classify the answer block. Each unsupported kind is skipped with a Spanish reason and the
    // block's first line number.
    Marked block = whole.Trimmed();
    // "$CATEGORY" has nine characters, so index 9 is the colon and must be unescaped. A block that
    // is only a category line yields nothing.
    if (StartsWith(block.s, "$CATEGORY:") && block.Is(9, ':')) {
        const std::size_t eol = block.s.find('\n');
        if (eol == std::string::npos)
            return;
        block = block.Sub(eol + 1).Trimmed();
        if (block.size() == 0)
            return;
    }
    // The title is removed only when a closing "::" exists; otherwise the "::" stays part of the
    // question text.
    if (StartsWith(block.s, "::") && block.Is(0, ':') && block.Is(1, ':')) {
        const std::size_t end = block.Find("::", 2);
        if (end != std::string::npos)
            block = block.Sub(end + 2).Trimmed();
    }
    const std::size_t open = block.Find('{');
    if (open == std::string::npos) {
        Skip(result, line, "no tiene respuestas (es una descripción)");
        return;
    }
    const std::size_t close = block.Find('}', open + 1);
    if (close == std::string::npos) {
        Skip(result, line, "falta la llave \"}\" que cierra las respuestas");
        return;
    }
    Marked before = block.Sub(0, open).Trimmed();
    const Marked after = block.Sub(close + 1).Trimmed();
    // Everything between the first unescaped "{" and the first unescaped "}" after it. Escaped
    // braces inside answers stay as text.
    Marked answers = block.Sub(open + 1, close).Trimmed();

    // A marker on the question text also becomes the default for its answers.
    const TextFormat format = TakeFormatMarker(before).value_or(TextFormat::Moodle);
    Marked questionText = before;
    if (after.size() > 0) { // the missing-word form: the answers stand for a gap in the text
        questionText.s += " _____ ";
        // Seven flags for the seven bytes of " _____ " (blank, five underscores, blank). This
        // keeps `literal` the same length as `s`.
        questionText.literal.insert(questionText.literal.end(), 7, 1);
        questionText.s += after.s;
        questionText.literal.insert(questionText.literal.end(), after.literal.begin(),
                                    after.literal.end());
    }

    // General feedback ("####...") ends the answers.
    if (const std::size_t general = answers.Find("####"); general != std::string::npos)
        answers = answers.Sub(0, general).Trimmed();
    if (answers.size() == 0) {
        Skip(result, line, "es de respuesta abierta (ensayo)");
        return;
    }
    // An answer block opening with "#" is GIFT's numeric form.
    if (answers.Is(0, '#')) {
        Skip(result, line, "es numérica");
        return;
    }
    {
        const std::size_t feedback = answers.Find('#');
        // Only the part before any feedback is compared, so "{T#Bien}" and "{false}" are both
        // recognised as true/false.
        const std::string head = AsciiLower(Trim(answers.s.substr(0, feedback)));
        if (head == "t" || head == "f" || head == "true" || head == "false") {
            Skip(result, line, "es de verdadero o falso");
            return;
        }
    }

    std::vector<GiftAnswer> parsed;
    // Only text before the first marker reaches the non-marker branch. Afterwards `i` always jumps
    // to the next marker or the end. Leading blanks are passed over; any other character there
    // skips the block.
    for (std::size_t i = 0; i < answers.size();) {
        if (!answers.Is(i, '=') && !answers.Is(i, '~')) {
            if (!parsed.empty() || static_cast<unsigned char>(answers.s[i]) > ' ') {
                if (parsed.empty()) {
                    Skip(result, line, "las respuestas deben empezar por \"=\" o \"~\"");
                    return;
                }
            }
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        // Each answer runs up to the next unescaped "=" or "~", so "\=" inside an answer does not
        // split it.
        while (next < answers.size() && !answers.Is(next, '=') && !answers.Is(next, '~'))
            ++next;
        GiftAnswer answer{answers.s[i], std::nullopt, answers.Sub(i + 1, next)};
        answer.weight = TakeWeight(answer.text);
        // Per-answer feedback after "#" is dropped after the weight has been taken from the front.
        if (const std::size_t feedback = answer.text.Find('#'); feedback != std::string::npos)
            answer.text = answer.text.Sub(0, feedback);
        answer.text = answer.text.Trimmed();
        parsed.push_back(std::move(answer));
        i = next;
    }

    bool anyWrong = false, anyPair = false;
    for (const GiftAnswer& a : parsed) {
        anyPair = anyPair || (a.mark == '=' && a.text.Find("->") != std::string::npos);
        anyWrong = anyWrong || a.mark == '~';
    }
    // Only "=" answers with "->" and no "~" at all count as matching. With any "~" the block goes
    // on as multiple choice.
    if (!anyWrong && anyPair) {
        Skip(result, line, "es de emparejamiento");
        return;
    }
    if (!anyWrong) {
        Skip(result, line, "es de respuesta corta");
        return;
    }

    Candidate candidate;
    candidate.line = line;
    int rightCount = 0;
    for (std::size_t k = 0; k < parsed.size(); ++k) {
        const GiftAnswer& a = parsed[k];
        // Without a weight, "=" counts 100 and "~" counts 0. For example "~%50%x" is partial and
        // skipped, "=%0%x" is not right, and any weight of 100 or more counts as right.
        const double weight = a.weight.value_or(a.mark == '=' ? 100.0 : 0.0);
        if (weight > 0 && weight < 100) {
            Skip(result, line, "da puntuación parcial (" + WeightText(weight) + ")");
            return;
        }
        if (weight >= 100) {
            ++rightCount;
            candidate.right = static_cast<int>(k);
        }
    }
    if (rightCount > 1) {
        Skip(result, line, "tiene varias respuestas correctas");
        return;
    }
    // The comment keeps the key's case only when it names the answer the block marks.
    candidate.lowerKey = lowerKey != 0 && candidate.right == lowerKey - 'a';

    const auto text = PlainText(questionText, format);
    if (!text) {
        Skip(result, line, kMediaReason);
        return;
    }
    candidate.text = *text;
    for (GiftAnswer& a : parsed) {
        // An answer may carry its own marker; otherwise it inherits the question's format.
        const TextFormat answerFormat = TakeFormatMarker(a.text).value_or(format);
        const auto answerText = PlainText(a.text, answerFormat);
        if (!answerText) {
            Skip(result, line, kMediaReason);
            return;
        }
        candidate.answers.push_back(*answerText);
    }
    Accept(result, candidate);
}

bool IsBlank(std::string_view line) {
    return Trim(line).empty();
}

bool IsComment(std::string_view line) {
    return StartsWith(Trim(line), "//");
}

} // namespace

ImportResult ReadGift(std::string_view text, const ImportProgress& progress) {
    ImportResult result;
    result.format = QuestionFormat::Gift;
    // Progress is reported by byte offset of each line against the text's total size.
    ProgressTicker ticker(progress, text.size());
    bool anyAnswers = false;
    bool anyGiftMark = false; // a category or a title: GIFT, if without questions

    std::string block;
    int blockLine = 0;
    char lowerKey = 0;
    // Each block is unescaped as a whole, so an escape never spans a blank line, which splits
    // blocks before unescaping. `blockLine` of 0 means no block is pending.
    auto flush = [&] {
        if (blockLine == 0)
            return;
        const Marked marked = Unescape(block);
        // Unescaped braces anywhere decide whether the file holds GIFT questions at all,
        // regardless of whether a block was accepted or skipped.
        anyAnswers = anyAnswers || marked.Find('{') != std::string::npos;
        anyGiftMark = anyGiftMark || StartsWith(marked.s, "$CATEGORY:") ||
                      (StartsWith(marked.s, "::") && marked.Find("::", 2) != std::string::npos);
        ReadBlock(result, marked, blockLine, lowerKey);
        block.clear();
        blockLine = 0;
        lowerKey = 0;
    };
    int number = 0;
    for (const TextLine& line : SplitLines(text)) {
        ++number;
        ticker.At(line.offset);
        if (IsBlank(line.text)) {
            flush();
            continue;
        }
        // Comment lines never end a block. A key comment is remembered until the next block is
        // flushed.
        if (IsComment(line.text)) {
            if (const char letter = KeyCommentLetter(line.text))
                lowerKey = letter;
            continue;
        }
        // Numbers count from 1 and every line, blank or comment, so the block's line matches the
        // file.
        if (blockLine == 0)
            blockLine = number;
        else
            block += '\n';
        block += line.text;
    }
    flush();
    ticker.Finish();
    // The result is reset so that a refusal carries only `refused` and `error`, as ImportResult
    // requires. The message differs when only categories or titles were found.
    if (!anyAnswers) {
        result = {};
        result.refused = true;
        result.error = anyGiftMark ? "El archivo GIFT no tiene ninguna pregunta que se pueda "
                                     "importar: solo tiene categorías o descripciones."
                                   : "El archivo no contiene ninguna pregunta en formato GIFT.";
    }
    return result;
}

// ---------------------------------------------------------------------------------------------

namespace {

std::string EscapeGift(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        // A backslash before each of the seven characters Unescape honours, so special characters
        // in stored text read back literally.
        if (std::string_view("~=#{}:\\").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// Text read in the default format would lose what HTML gives a meaning to: such questions are
// marked plain.
bool NeedsPlainMarker(const QuestionRecord& q) {
    // A "<" or "&" would be parsed as markup or an entity, and a double blank would be collapsed
    // by HtmlToText, under the default Moodle format.
    auto risky = [](std::string_view s) {
        return s.find_first_of("<&") != std::string_view::npos ||
               s.find("  ") != std::string_view::npos;
    };
    // A text starting with "[" could be read as a format marker, and one starting with "//" as a
    // comment line.
    if (risky(q.text) || StartsWith(q.text, "[") || StartsWith(q.text, "//"))
        return true;
    for (const std::string_view a : StoredAnswers(q))
        if (risky(a))
            return true;
    return false;
}

} // namespace

std::string WriteGift(const std::vector<QuestionRecord>& questions) {
    std::string out;
    for (const QuestionRecord& q : questions) {
        const int key = KeyIndex(q);
        // Key letters that sort at or after 'a' are the lower-case ones. The comment names the
        // same letter in lower case, for example key index 1 gives "// clave: b".
        if (key >= 0 && q.key.front() >= 'a')
            out += std::string(kKeyComment) + static_cast<char>('a' + key) + '\n';
        if (NeedsPlainMarker(q))
            out += "[plain]";
        out += EscapeGift(StoredToUtf8(q.text));
        out += " {\n";
        const auto answers = StoredAnswers(q);
        for (std::size_t a = 0; a < answers.size(); ++a) {
            out += '\t';
            // Exactly the key's answer gets "=" and all others get "~". Default weights then give
            // 100 and 0 on reading.
            out += static_cast<int>(a) == key ? '=' : '~';
            // A marker of its own keeps an answer that looks like a format marker or a weight
            // ("%50%") as text.
            if (StartsWith(answers[a], "[") || StartsWith(answers[a], "%"))
                out += "[plain]";
            out += EscapeGift(StoredToUtf8(answers[a]));
            out += '\n';
        }
        // The blank line ends the block for ReadGift.
        out += "}\n\n";
    }
    return out;
}

} // namespace vexamo

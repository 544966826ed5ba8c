/*
 * Turns a composed test document into one RTF string. RtfBuilder first walks every paragraph to
 * collect fonts and colours in order of first use. Build then writes the preamble with those
 * tables, the page size and the margins, and opens the first section, whose header holds the
 * background picture. It then writes the paragraphs in order. Page and section breaks are marker
 * blocks rather than paragraphs, so each paragraph looks ahead at the markers before the next
 * paragraph to decide how it ends. EscapeRtfText keeps both run text and font names in 7-bit form.
 */
#include "documents/RtfWriter.h"

#include "platform/Cp1252.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vexamo {
namespace {

// Lowercase hex digits indexed by a nibble, used for the \'hh escapes and for the picture data.
constexpr char kHex[] = "0123456789abcdef";

// Decodes one UTF-8 sequence at text[i]; advances i. Returns U+FFFD-free results: an invalid
// sequence gives a negative value and skips one byte.
long NextCodePoint(std::string_view text, std::size_t& i) {
    // ASCII bytes stand for themselves and need no continuation check.
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    long c = 0;
    // The lead byte's high bits give the sequence length and its low bits the first payload bits;
    // a stray continuation byte (10xxxxxx) or a byte from 0xF8 up falls to the else branch.
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        c = b0 & 0x07;
    } else {
        ++i;
        return -1;
    }
    // A sequence cut off by the end of the text counts as invalid; only its lead byte is consumed,
    // so the bytes after it are decoded afresh.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        // Each continuation byte adds six bits, e.g. lead 0xC2 then 0xA0 gives 0x02 << 6 | 0x20 =
        // 0xA0.
        c = c << 6 | (b & 0x3F);
    }
    // Smallest value each length may encode. Overlong forms below it, values past U+10FFFF and
    // UTF-16 surrogate values are rejected like malformed bytes.
    static constexpr long kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return -1;
    }
    // Only a valid sequence advances past all of its bytes.
    i += static_cast<std::size_t>(length);
    return c;
}

void AppendUnicode(std::string& out, long unit) {
    out += "\\u";
    out += std::to_string(unit > 32767 ? unit - 65536 : unit);
    out += '?';
}

// Appends a control word and its decimal value with no delimiter; the next backslash or a
// following space ends it.
void AppendNumber(std::string& out, const char* word, long value) {
    out += word;
    out += std::to_string(value);
}

// Holds the font and colour tables and the output buffer for one document; Build hands out_ back
// by move.
class RtfBuilder {
  public:
    // Both tables are filled before anything is written, because the preamble must list every
    // entry that paragraphs later refer to by index. Only paragraph blocks carry formats, and the
    // mark format is registered before the runs.
    explicit RtfBuilder(const TestDocument& document) : document_(document) {
        for (const Block& block : document.blocks) {
            if (block.kind != BlockKind::Paragraph)
                continue;
            Register(block.paragraph.markFormat);
            for (const TextRun& run : block.paragraph.runs)
                Register(run.format);
        }
        // A document without paragraphs still gets a font 0, which \deff0 in the preamble names as
        // the default.
        if (fonts_.empty())
            fonts_.push_back("Times New Roman");
    }

    std::string Build() {
        // Capacity estimate only: about 160 bytes a block, two hex digits per picture byte plus
        // room for the shape, and 1024 for the preamble.
        out_.reserve(document_.blocks.size() * 160 +
                     (document_.background ? document_.background->bytes.size() * 2 + 4096 : 0) +
                     1024);
        WritePreamble();
        const bool columns = document_.layout.twoColumns;
        // The first section opens before any paragraph and carries the header; with columns it
        // holds the heading, otherwise the whole document.
        WriteSection(false);
        bool pageBreakPending = false;
        const auto& blocks = document_.blocks;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const Block& block = blocks[i];
            switch (block.kind) {
            case BlockKind::PageBreak:
                // The break is applied to the next paragraph as \pagebb rather than written on its
                // own, so a page break with no later paragraph writes nothing.
                pageBreakPending = true;
                break;
            case BlockKind::EndOfHeading:
            case BlockKind::EndOfQuestions:
                break;
            case BlockKind::Paragraph: {
                // A paragraph that ends a section is closed before the break: the word
                // processor drops an empty paragraph that the break itself would close (the
                // heading's empty line). Without questions the column section is left out.
                bool headingEnds = false, questionsEnd = false;
                // Scans only the markers between this paragraph and the next one. For example, a
                // heading paragraph followed by EndOfHeading sets headingEnds, so a two-column
                // section opens after it. If EndOfHeading and EndOfQuestions both follow,
                // questionsEnd wins and the next section has one column.
                for (std::size_t k = i + 1;
                     k < blocks.size() && blocks[k].kind != BlockKind::Paragraph; ++k) {
                    headingEnds |= blocks[k].kind == BlockKind::EndOfHeading;
                    questionsEnd |= blocks[k].kind == BlockKind::EndOfQuestions;
                }
                const bool endsSection = columns && (headingEnds || questionsEnd);
                // True when no paragraph follows, whatever markers come after.
                const bool last =
                    std::none_of(blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1, blocks.end(),
                                 [](const Block& b) { return b.kind == BlockKind::Paragraph; });
                WriteParagraph(block.paragraph, pageBreakPending,
                               endsSection ? "\\par\\sect\r\n"
                               : last      ? "\r\n"
                                           : "\\par\r\n");
                // A pending break is consumed by exactly one paragraph.
                pageBreakPending = false;
                // After the questions end, the new section has one column; after the heading it
                // has two.
                if (endsSection)
                    WriteSection(!questionsEnd);
                break;
            }
            }
        }
        // Closes the group opened by {\rtf1 in the preamble.
        out_ += "}\r\n";
        return std::move(out_);
    }

  private:
    // A linear search keeps first-use order, which fixes each entry's index; a repeated font or
    // colour is added once.
    void Register(const CharFormat& format) {
        if (std::find(fonts_.begin(), fonts_.end(), format.font) == fonts_.end())
            fonts_.push_back(format.font);
        if (std::find(colours_.begin(), colours_.end(), format.colour) == colours_.end())
            colours_.push_back(format.colour);
    }

    void WritePreamble() {
        out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deflang3082\r\n{\\fonttbl";
        for (std::size_t f = 0; f < fonts_.size(); ++f) {
            AppendNumber(out_, "{\\f", static_cast<long>(f));
            out_ += "\\fnil\\fcharset0 ";
            std::string name = fonts_[f];
            // A semicolon ends a font table entry, so it is removed from the name before escaping.
            std::erase(name, ';');
            out_ += EscapeRtfText(name);
            out_ += ";}";
        }
        // The colour table begins with an empty default entry, which is why WriteFormat adds 1 to
        // a colour's position.
        out_ += "}\r\n{\\colortbl;";
        for (const Rgb& c : colours_) {
            AppendNumber(out_, "\\red", c.red);
            AppendNumber(out_, "\\green", c.green);
            AppendNumber(out_, "\\blue", c.blue);
            out_ += ';';
        }
        out_ += "}\r\n\\viewkind1";
        // Paper size and the side and bottom margins are fixed; only the top margin comes from the
        // document's layout.
        AppendNumber(out_, "\\paperw", PageLayout::kPaperWidth);
        AppendNumber(out_, "\\paperh", PageLayout::kPaperHeight);
        AppendNumber(out_, "\\margl", PageLayout::kLeftMargin);
        AppendNumber(out_, "\\margr", PageLayout::kRightMargin);
        AppendNumber(out_, "\\margt", document_.layout.topMargin);
        AppendNumber(out_, "\\margb", PageLayout::kBottomMargin);
        out_ += "\r\n";
    }

    // Opens a section: the first one (heading, or the whole document without columns), the
    // two-column one of the questions, or the one-column one of the solutions. \sectd resets
    // the header distance, so every section states it again.
    void WriteSection(bool questions) {
        // Only the first call writes the header.
        const bool first = !sectionOpen_;
        sectionOpen_ = true;
        out_ += "\\sectd";
        AppendNumber(out_, "\\headery", HeaderDistance());
        // \sbknone makes every section continuous; new pages come only from \pagebb.
        out_ += "\\sbknone";
        if (questions) {
            out_ += "\\cols2";
            AppendNumber(out_, "\\colsx", PageLayout::kColumnSpacing);
            out_ += "\\linebetcol";
        }
        out_ += "\r\n";
        if (first)
            WriteHeader();
    }

    // Never more than the top margin, and at most 340.
    int HeaderDistance() const { return std::min(document_.layout.topMargin, 340); }

    void WriteHeader() {
        if (!document_.background)
            return;
        const BackgroundPicture& pic = *document_.background;
        // A missing, empty or zero-sized picture leaves the header out entirely.
        if (pic.bytes.empty() || pic.widthPixels <= 0 || pic.heightPixels <= 0)
            return;
        // Fit the picture into the box, keeping its aspect, in twips.
        long width = BackgroundPicture::kBoxWidth * 20L;
        long height = width * pic.heightPixels / pic.widthPixels;
        // A picture too tall for the box is clamped to the box height and its width is recomputed.
        // For example, 1 by 10 pixels in a 9760 by 12680 twip box gives 97600, which is too high,
        // so the height becomes 12680 and the width 1268.
        if (height > BackgroundPicture::kBoxHeight * 20L) {
            height = BackgroundPicture::kBoxHeight * 20L;
            width = height * pic.widthPixels / pic.heightPixels;
        }
        // Centred on the page by its absolute place: the word processor of a Linux desktop
        // does not centre a header shape by the "centre" position properties.
        const long left = (PageLayout::kPaperWidth - width) / 2;
        const long top = (PageLayout::kPaperHeight - height) / 2;
        // \fs2 gives the header's own paragraph, in which the shape is anchored, a 1-point font.
        out_ += "{\\header\\pard\\plain\\fs2{\\shp{\\*\\shpinst";
        AppendNumber(out_, "\\shpleft", left);
        AppendNumber(out_, "\\shptop", top);
        AppendNumber(out_, "\\shpright", left + width);
        AppendNumber(out_, "\\shpbottom", top + height);
        // The shape is placed relative to the page (\shpbxpage, \shpbypage), with wrap type 3 and
        // \shpfblwtxt1 putting it below the text; the shape properties repeat page-relative
        // placement and behind-document.
        out_ += "\\shpfhdr1\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0"
                "\\shplid1025\r\n"
                "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn wzName}{\\sv WordPictureWatermark1}}"
                "{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}"
                "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn fLockAspectRatio}{\\sv 1}}\r\n"
                "{\\sp{\\sn pib}{\\sv {\\pict";
        // Any format other than JPEG is labelled PNG.
        out_ += pic.format == PictureFormat::Jpeg ? "\\jpegblip" : "\\pngblip";
        AppendNumber(out_, "\\picw", pic.widthPixels);
        AppendNumber(out_, "\\pich", pic.heightPixels);
        AppendNumber(out_, "\\picwgoal", width);
        AppendNumber(out_, "\\pichgoal", height);
        out_ += "\r\n";
        std::size_t column = 0;
        // Writes the picture bytes as hex, 64 bytes (128 digits) per line; a final partial line
        // also gets CR LF.
        for (const char ch : pic.bytes) {
            const auto b = static_cast<std::uint8_t>(ch);
            out_ += kHex[b >> 4];
            out_ += kHex[b & 15];
            if (++column == 64) {
                out_ += "\r\n";
                column = 0;
            }
        }
        if (column)
            out_ += "\r\n";
        // Closes \pict, \sv, \sp, \shpinst and \shp, then ends the header paragraph and the header
        // group.
        out_ += "}}}}}\\par}\r\n";
    }

    void WriteFormat(const CharFormat& format) {
        // Every format reaching here was registered in the constructor. The font is its position
        // in fonts_, and the colour is its position plus one.
        const auto font = std::find(fonts_.begin(), fonts_.end(), format.font) - fonts_.begin();
        const auto colour =
            std::find(colours_.begin(), colours_.end(), format.colour) - colours_.begin() + 1;
        AppendNumber(out_, "\\f", static_cast<long>(font));
        // \fs counts half-points, so size 10 gives \fs20.
        AppendNumber(out_, "\\fs", format.size * 2L);
        AppendNumber(out_, "\\cf", static_cast<long>(colour));
        if (format.bold)
            out_ += "\\b";
        if (format.italic)
            out_ += "\\i";
    }

    // `end` closes the paragraph: \par, \par and a section break, or nothing for the last one
    // (a closing \par would add an empty line that could spill onto a page of its own).
    void WriteParagraph(const Paragraph& p, bool pageBreakBefore, const char* end) {
        // \pard\plain resets paragraph and character formatting, so nothing carries over from the
        // previous paragraph.
        out_ += "\\pard\\plain";
        if (p.alignment == Alignment::Centre)
            out_ += "\\qc";
        if (p.firstLineIndent)
            AppendNumber(out_, "\\fi", p.firstLineIndent * 20L);
        if (p.exactLineSpacing) {
            // A negative \sl with \slmult0 means exactly this spacing, so 13 points gives \sl-260.
            AppendNumber(out_, "\\sl", -p.exactLineSpacing * 20L);
            out_ += "\\slmult0";
        }
        if (p.keepTogether)
            out_ += "\\keep";
        if (p.keepWithNext)
            out_ += "\\keepn";
        if (pageBreakBefore)
            out_ += "\\pagebb";
        // The paragraph's own format applies to its mark and to any text outside groups.
        WriteFormat(p.markFormat);
        for (const TextRun& run : p.runs) {
            // Each run is its own group, so its format ends with it; the space after the format
            // words only delimits them.
            out_ += '{';
            WriteFormat(run.format);
            out_ += ' ';
            out_ += EscapeRtfText(run.text);
            out_ += '}';
        }
        out_ += end;
    }

    const TestDocument& document_;
    std::vector<std::string> fonts_;
    std::vector<Rgb> colours_;
    std::string out_;
    bool sectionOpen_ = false;
};

} // namespace

std::string EscapeRtfText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    std::size_t i = 0;
    while (i < utf8.size()) {
        const long c = NextCodePoint(utf8, i);
        // Each invalid byte becomes one '?' and decoding resumes at the next byte.
        if (c < 0) {
            out += '?';
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            // The space ends the control word, so a following letter is not read as part of it.
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7F) {
            // Other control characters have no place in the text.
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const int byte = UnicodeToCp1252(static_cast<char32_t>(c)); byte >= 0) {
            out += "\\'";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else if (c <= 0xFFFF) {
            AppendUnicode(out, c);
        } else {
            // Outside the basic plane: a surrogate pair of 16-bit escapes.
            const long v = c - 0x10000;
            // For example, U+10000 gives v = 0, a high unit 55296 written as -10240 and a low unit
            // 56320 written as -9216.
            AppendUnicode(out, 0xD800 + (v >> 10));
            AppendUnicode(out, 0xDC00 + (v & 0x3FF));
        }
    }
    return out;
}

// Each call builds a fresh RtfBuilder, so no tables are shared between documents.
std::string WriteRtf(const TestDocument& document) {
    return RtfBuilder(document).Build();
}

} // namespace vexamo

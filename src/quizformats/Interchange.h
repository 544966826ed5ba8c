#pragma once
// Questions in the formats of learning platforms and spreadsheets: GIFT, Aiken, Moodle XML and
// CSV. The readers take decoded text (UTF-8) and give the questions our records can hold, as
// Windows-1252 QuestionRecords, plus every question they had to leave out with its line and a
// Spanish reason. The writers take stored questions and give UTF-8 text.

#include "bank/QuestionRecord.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

enum class QuestionFormat { Gift, Aiken, MoodleXml, Csv };

// Spanish name of a format, as the windows show it ("GIFT", "Aiken", "Moodle XML", "CSV").
const char* FormatName(QuestionFormat format);
// The file name extension a writer's output gets, without the dot.
const char* FormatExtension(QuestionFormat format);

struct ImportedQuestion {
    QuestionRecord record; // Windows-1252; four or five answers; key "A".."E"
    int line = 0;          // where the question begins in the file, from 1
};

struct SkippedQuestion {
    int line = 0;       // of the file read; for a writer, the question's number from 1
    std::string reason; // Spanish, UTF-8, without a final full stop
};

struct ImportResult {
    // The file as a whole could not be read: `error` says why (Spanish, UTF-8) and nothing
    // else is set.
    bool refused = false;
    std::string error;
    QuestionFormat format = QuestionFormat::Gift;
    std::vector<ImportedQuestion> questions;
    std::vector<SkippedQuestion> skipped;
};

// Called now and then with (bytes read so far, bytes in all).
using ImportProgress = std::function<void(std::size_t done, std::size_t total)>;

// The bytes of a file as UTF-8 text: a byte order mark (UTF-8, UTF-16) is honoured, text that
// is valid UTF-8 is kept, anything else is read as Windows-1252. nullopt for a file that is
// not text (NUL bytes, control characters) or empty.
std::optional<std::string> DecodeText(std::string_view bytes, std::string* why = nullptr);

// Readers over decoded text. A file that is not of the format at all is refused.
ImportResult ReadGift(std::string_view text, const ImportProgress& progress = {});
ImportResult ReadAiken(std::string_view text, const ImportProgress& progress = {});
ImportResult ReadMoodleXml(std::string_view text, const ImportProgress& progress = {});
ImportResult ReadCsv(std::string_view text, const ImportProgress& progress = {});

// The format of decoded text, the file name's extension (lower case, no dot, may be empty)
// settling the cases the content leaves open; nullopt when it is none of the four.
std::optional<QuestionFormat> DetectFormat(std::string_view text, std::string_view extension);

// Decodes, detects and reads a whole file's bytes; `fileName` gives the extension.
ImportResult ReadQuestionFile(std::string_view bytes, std::string_view fileName,
                              const ImportProgress& progress = {});

// Writers. Questions as stored (Windows-1252, 4 or 5 answers, a letter a-e or A-E).
std::string WriteGift(const std::vector<QuestionRecord>& questions);
// A question Aiken cannot hold (a statement beginning with "ANSWER:") is left out and added
// to `skipped`, numbered from 1 in `questions`.
std::string WriteAiken(const std::vector<QuestionRecord>& questions,
                       std::vector<SkippedQuestion>* skipped = nullptr);
// `category`: the Windows-1252 name written as the questions' category (may be empty).
std::string WriteMoodleXml(const std::vector<QuestionRecord>& questions,
                           std::string_view category = {});
std::string WriteCsv(const std::vector<QuestionRecord>& questions);
std::string WriteQuestions(QuestionFormat format, const std::vector<QuestionRecord>& questions,
                           std::string_view category = {},
                           std::vector<SkippedQuestion>* skipped = nullptr);

// Plain text of an HTML fragment (UTF-8): tags dropped, entities decoded, line and paragraph
// breaks and every run of white space as one blank, no blanks at either end.
std::string HtmlToText(std::string_view html);
// Whether an HTML fragment shows an image or other media (img, audio, video, embedded
// objects, Moodle's file references, links to sound or picture files).
bool HtmlRefersToMedia(std::string_view html);
// Whether a link's target names a sound, video or picture file by its extension.
bool RefersToMediaFile(std::string_view target);
// Plain text of Markdown (UTF-8): emphasis marks, code marks and link targets dropped
// ("[texto](url)" gives "texto"), backslash escapes resolved.
std::string MarkdownToText(std::string_view markdown);
// Whether Markdown shows a picture or links to a sound or picture file.
bool MarkdownRefersToMedia(std::string_view markdown);

} // namespace vexamo

#pragma once
// The test document as RTF for the word processor. The file carries what the page set-up of
// the word processor would otherwise be asked for: A4, the margins, the questions in a
// continuous two-column section with a line between, the page break before the solutions,
// and the background picture behind the text of every page (a shape in the page header).

#include "documents/TestDocument.h"

#include <string>
#include <string_view>

namespace vexamo {

// Text for an RTF body or font name: "\", "{" and "}" escaped; characters of Windows-1252
// from 0x80 on as \'hh; tab as \tab; other control characters dropped; characters the code
// page lacks as \uN? (N negative above 32767). The input is UTF-8; a byte that is not valid
// UTF-8 is written as "?".
std::string EscapeRtfText(std::string_view utf8);

// The whole document, 7-bit text with CR LF line ends.
std::string WriteRtf(const TestDocument& document);

} // namespace vexamo

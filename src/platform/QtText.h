#pragma once
// Conversion between the Windows-1252 bytes kept by the core and the QString shown by the
// windows. A letter typed as a base letter and a combining accent is composed first ("e" and
// U+0301 become "é"); characters the code page still lacks become '?'.

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexamo {

QString ToQString(std::string_view cp1252);
// `lossless` (when given) tells whether every character had a Windows-1252 byte.
std::string ToCp1252(const QString& text, bool* lossless = nullptr);

// The first character of `text` that Windows-1252 lacks, after composing, as the messages show
// it: between quotation marks (a combining mark on a dotted circle), then its code, as in
// "Ω" (U+03A9). Empty when every character can be stored.
QString UnstorableCharacter(const QString& text);
// The refusal of a typed name that holds such a character, naming it (a Spanish message that
// begins with a line feed); empty when the name can be stored. Stored, it would silently turn
// into another name with a '?' in its place.
QString UnstorableNameMessage(const QString& name);

// A name between double quotation marks, as the messages show names.
QString Quoted(const QString& text);
// A path as the messages show it.
QString PathText(const std::filesystem::path& path);

} // namespace vexamo

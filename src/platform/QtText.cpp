/*
 * Converts between Windows-1252 bytes and QString one code point at a time through Cp1252ToUnicode
 * and UnicodeToCp1252. On the way to bytes, text is first put into NFC, so a base letter followed
 * by a combining accent becomes one precomposed character where one exists. Anything still without
 * a byte becomes '?'. UnstorableCharacter runs the same NFC walk to name the first such character.
 */
#include "platform/QtText.h"

#include "platform/Cp1252.h"

namespace vexamo {

QString ToQString(std::string_view cp1252) {
    std::u32string codePoints;
    // Each byte maps to exactly one code point, so the byte count is the exact length.
    codePoints.reserve(cp1252.size());
    for (const char c : cp1252)
        codePoints.push_back(Cp1252ToUnicode(static_cast<std::uint8_t>(c)));
    return QString::fromStdU32String(codePoints);
}

std::string ToCp1252(const QString& text, bool* lossless) {
    bool allKnown = true;
    std::string bytes;
    // Working on UTF-32 makes a surrogate pair one code point: U+1F600 becomes a single '?', not
    // two.
    const std::u32string codePoints =
        text.normalized(QString::NormalizationForm_C).toStdU32String();
    bytes.reserve(codePoints.size());
    for (const char32_t cp : codePoints) {
        const int byte = UnicodeToCp1252(cp);
        if (byte < 0) {
            allKnown = false;
            bytes.push_back('?');
        } else {
            bytes.push_back(static_cast<char>(byte));
        }
    }
    if (lossless)
        *lossless = allKnown;
    return bytes;
}

QString UnstorableCharacter(const QString& text) {
    for (const char32_t cp : text.normalized(QString::NormalizationForm_C).toStdU32String()) {
        if (UnicodeToCp1252(cp) >= 0)
            continue;
        QString shown = QString::fromUcs4(&cp, 1);
        // A lone accent shows on a dotted circle, as character tables show it.
        if (QChar::isMark(cp))
            shown.prepend(QChar(0x25CC));
        // For U+03A9 the hex "3a9" becomes "03A9"; codes above FFFF keep all their digits.
        return Quoted(shown) + QStringLiteral(" (U+") +
               QString::number(static_cast<uint>(cp), 16)
                   .toUpper()
                   .rightJustified(4, QLatin1Char('0')) +
               QStringLiteral(")");
    }
    return {};
}

QString UnstorableNameMessage(const QString& name) {
    const QString character = UnstorableCharacter(name);
    if (character.isEmpty())
        return {};
    return QStringLiteral("\nEl nombre lleva el carácter ") + character +
           QStringLiteral(
               ", que no se puede guardar.\nUsa solo letras, cifras y signos corrientes.");
}

QString Quoted(const QString& text) {
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace vexamo

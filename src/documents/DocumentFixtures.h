#pragma once
// Fixtures shared by the document tests: made-up questions, plans, a fixed clock, a tiny
// picture, and the three-question test read from subject files written by hand.

#include "documents/RtfWriter.h"
#include "documents/TestDocument.h"
#include "practice/TestAssembly.h"

#include "TempDir.h"

#include <filesystem>
#include <string>

namespace vexamo::fixtures {

inline LocalDateTime FixedTime() {
    return {2026, 3, 7, 9, 5, 3};
}
inline Clock FixedClock() {
    return [] { return FixedTime(); };
}

// Question q of subject 0: text "Q<q>", answers "A<q><letter>" (five for odd q, four for
// even), key "abcd"[q % 4], upper case when q is divisible by 3. Other subjects do not exist.
inline QuestionReader MadeUpReader() {
    return [](int subject, std::uint32_t q) -> std::optional<QuestionRecord> {
        if (subject != 0)
            return std::nullopt;
        QuestionRecord question;
        question.text = "Q" + std::to_string(q);
        const int count = q % 2 ? 5 : 4;
        for (int a = 0; a < count; ++a)
            question.answers.push_back("A" + std::to_string(q) + static_cast<char>('a' + a));
        char key = static_cast<char>('a' + q % 4);
        if (q % 3 == 0)
            key = static_cast<char>(key - 32);
        question.key = std::string(1, key);
        return question;
    };
}

// Position p shows question p of subject 0.
inline TestPlan PlanOf(int n) {
    TestPlan plan;
    plan.length = n;
    for (int i = 0; i < n; ++i) {
        plan.drawn[static_cast<std::size_t>(i)] = {0, i};
        plan.order[static_cast<std::size_t>(i)] = i;
    }
    return plan;
}

// A 4 x 3 PNG, light blue with one pink pixel.
inline BackgroundPicture TinyPicture() {
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x3b,
        0x96, 0x39, 0x91, 0x00, 0x00, 0x00, 0x1c, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0x7c,
        0xf0, 0xe2, 0x03, 0x03, 0x0c, 0x30, 0x31, 0x30, 0x30, 0x08, 0xfc, 0xf8, 0x80, 0xe0, 0x7c,
        0xe0, 0x10, 0x80, 0x70, 0x00, 0x96, 0xbc, 0x05, 0xbe, 0x15, 0xcd, 0x50, 0xca, 0x00, 0x00,
        0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return {PictureFormat::Png, std::string(reinterpret_cast<const char*>(kPng), sizeof kPng), 4,
            3};
}

// Three questions as the question file holds them (Windows-1252, CR LF): a four-answer one
// with the characters RTF must escape, a five-answer one with a tab, and one whose key is an
// upper-case "B".
inline std::string GoldenQuestionFile() {
    return "\xBF"
           "Qu\xE9 escapa la barra \\, las llaves { } o el \x80?\r\n"
           "La barra \\\r\nLas llaves { }\r\nEl euro \x80\r\nNada\r\n=c\r\n\r\n"
           "Pregunta de cinco respuestas\r\n"
           "Una\r\nDos\r\nTres\r\nCuatro\r\nCinco\tcon tabulador\r\n=e\r\n\r\n"
           "Clave en may\xFAsculas\r\n"
           "No\r\nS\xED\r\nQuiz\xE1s\r\nNunca\r\n=B\r\n\r\n";
}

inline DocumentOptions GoldenOptions() {
    DocumentOptions options;
    options.title = "Test espec\xC3\xAD"
                    "fico - Prueba";
    options.font = "Liberation Serif";
    return options;
}

// Writes the subject files into `folder` and returns the RTF of the three-question test.
inline std::string GoldenDocumentRtf(const std::filesystem::path& folder) {
    const std::string questions = GoldenQuestionFile();
    std::string index(16, '\0');
    testing::PutLE32(index, 0, 3);
    testing::PutLE32(index, 4, 0);
    testing::PutLE32(index, 8, static_cast<std::uint32_t>(questions.find("Pregunta de")));
    testing::PutLE32(index, 12, static_cast<std::uint32_t>(questions.find("Clave en")));
    const SubjectPaths paths{folder / "Materia.txt", folder / "Off_Materia.bin"};
    testing::WriteBytes(paths.questionFile, questions);
    testing::WriteBytes(paths.indexFile, index);
    const QuestionReader reader = [paths](int subject, std::uint32_t q) {
        return subject == 0 ? ReadQuestion(paths, q) : std::nullopt;
    };
    return WriteRtf(
        ComposeTestDocument(PlanOf(3), reader, GoldenOptions(), FixedClock(), TinyPicture()));
}

inline std::filesystem::path GoldenFile() {
    return std::filesystem::path(VEXAMO_DOCUMENTS_TESTDATA) / "ThreeQuestions.rtf";
}

} // namespace vexamo::fixtures

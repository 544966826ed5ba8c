#pragma once
// The names of the program's own files in the data folder. Every subject is a folder there
// too, named after the subject, so the bank's subject-name rule refuses these names (see
// bank/SubjectName.h); a file of ours added to the data folder gets its name here, and in
// kDataFolderFileNames below. The catalogue "Vexamodat.bin" is the bank's own
// (kCatalogueFileName, bank/Catalogue.h).

#include <array>
#include <string_view>

namespace vexamo {

inline constexpr const char* kSettingsFileName = "settings.txt";
inline constexpr const char* kUsersFileName = "Vexamousers.bin";
// The help file, opened with the desktop when it is there.
inline constexpr const char* kHelpFileName = "Vexamo.chm";
// The background picture of the test documents.
inline constexpr const char* kBackgroundPictureFileName = "Vexamo fondo.jpg";
// The temporary test document, which older versions wrote into the data folder (ours goes to
// a private temporary folder, documents/ExportFolder.h).
inline constexpr std::string_view kExportFileName = "test_tmp.rtf";
// The column choices remembered for spreadsheets imported before (quizformats/CsvColumns.h).
inline constexpr const char* kCsvColumnsFileName = "Vexamo columnas.txt";
// The learning record: every answer of every named user (learning/SqliteStore.h).
inline constexpr const char* kLearningFileName = "Vexamo aprendizaje.sqlite";
// The test window's options of each user: extra time, high contrast
// (practice/TestWindowOptionsFile.h).
inline constexpr const char* kTestOptionsFileName = "Vexamo opciones de test.txt";
// The day's review settings of each user: retention and new questions a day
// (learning/ReviewTest.h).
inline constexpr const char* kReviewSettingsFileName = "Vexamo repaso.txt";
// The executable: a build or unpacked copy keeps its data beside it.
inline constexpr const char* kProgramFileName = "vexamo";
// The files above that live in the data folder, with their lock files, temporary files and
// copies named after them (the executable aside: nothing is named after it).
inline constexpr std::array<std::string_view, 9> kDataFolderFileNames = {
    kSettingsFileName,          kUsersFileName,       kHelpFileName,
    kBackgroundPictureFileName, kExportFileName,      kCsvColumnsFileName,
    kLearningFileName,          kTestOptionsFileName, kReviewSettingsFileName};
// Folders made beside the subjects for files on their way into place.
inline constexpr const char* kScratchFolderPrefix = ".vexamo-";

} // namespace vexamo

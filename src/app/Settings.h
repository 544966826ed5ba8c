#pragma once
// The settings file "settings.txt": options, panel heights, window places, document font and
// colours kept from one run to the next. Plain text, Windows-1252, LF line ends.
//
// The reader never trusts the file: it finds its place again at fixed words, every item is
// optional and an item it cannot read keeps the value it had.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DataFolderFiles.h"

namespace vexamo {

// Bytes read from the file at most; anything past them is ignored.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// Check boxes of the main window, in the order the file holds them.
inline constexpr std::array<std::string_view, 11> kSettingsCheckBoxes = {"CheckTitulo",
                                                                         "CheckFechaHora",
                                                                         "CheckMarcaAgua",
                                                                         "CheckColumnas",
                                                                         "CheckerNumPreguntas",
                                                                         "CheckerTiempo",
                                                                         "CheckerAgruparPreguntas",
                                                                         "CheckerNoRepetir",
                                                                         "CheckTemas",
                                                                         "CheckInclResp",
                                                                         "CheckMayMin"};
inline constexpr int kCheckTemas = 8; // always stored off

struct NumberFieldSpec {
    std::string_view name;
    std::string_view defaultText;
    std::size_t maxLength; // digits that can be typed into the field
};
inline constexpr std::array<NumberFieldSpec, 5> kSettingsNumberFields = {{
    {"NumTamanoTitulo", "16", 2},
    {"NumTamanoPreguntas", "10", 2},
    {"NumTamanoRespuestas", "10", 2},
    {"NumTiempo", "10", 2},
    {"NumPreguntas", "20", 3},
}};

// Windows of the program; a window's position here is the number written before its name.
inline constexpr std::array<std::string_view, 12> kSettingsWindows = {"Form1",
                                                                      "FormAcercaDe",
                                                                      "FormImportarMateria",
                                                                      "FormNuevaPregunta",
                                                                      "FormPregunta",
                                                                      "FormActualizarMateria",
                                                                      "FormNuevoAdministrador",
                                                                      "FormInicioSesion",
                                                                      "FormNuevoUsuario",
                                                                      "FormHistorial",
                                                                      "FormCambiarContrasena",
                                                                      "FormPerfilUsuario"};

inline constexpr std::string_view kSettingsHeading = "//_Configuraci\xF3n_de_las_ventanas";

struct WindowGeometry {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t width = 0;  // > 0 in anything the reader returns
    std::int32_t height = 0; // > 0 in anything the reader returns
    bool operator==(const WindowGeometry&) const = default;
};

struct SettingsData {
    std::int32_t panelMateriasInHeight = 176;
    std::int32_t panelExportarImprimirHeight = 247;
    bool optionsOpen = true;     // BotonOpciones of the main window down
    bool testOptionsOpen = true; // BotonOpciones of the test window down
    std::int32_t examType = 0;   // position in the exam type selector, >= 0
    std::array<bool, kSettingsCheckBoxes.size()> checks = {false, true,  true,  true, false, false,
                                                           false, false, false, true, false};
    bool tamanoFuente12 = true;  // else TamanoFuente8
    bool testEspecifico = false; // else TestGeneral
    std::array<std::string, kSettingsNumberFields.size()> numbers = {"16", "10", "10", "10", "20"};
    std::int32_t windowState = 0; // Form1: 0 normal, 1 minimised, 2 maximised
    // Absent: never stored, the window stays where its design puts it.
    std::array<std::optional<WindowGeometry>, kSettingsWindows.size()> windows{};
    std::string fontName;              // Windows-1252; empty: none selected
    std::int32_t questionColour = 128; // 0xBBGGRR, red in the low byte: maroon
    std::int32_t answerColour = 0;     // black

    bool operator==(const SettingsData&) const = default;
};

// The file's bytes. CheckTemas is always written "NO"; a number field whose text could not have
// been typed (empty, not digits, too long) is written as its default; white space in the font
// name is written "_"; a window without stored geometry is written "0 0 0 0", which the reader
// skips.
std::string FormatSettings(const SettingsData& data);

// Reads what it can of `bytes` over `current`. Whatever is missing, damaged or out of range
// keeps its value in `current`, except a window state outside 0..2, which reads as 0. A stored
// CheckTemas reads as off, whatever its value.
SettingsData ParseSettings(std::string_view bytes, SettingsData current = {});

// Reads the file over `current`; nullopt when it cannot be opened.
std::optional<SettingsData> ReadSettingsFile(const std::filesystem::path& file,
                                             const SettingsData& current);
// Replaces the file atomically; false (the old file kept) when it cannot be written.
bool WriteSettingsFile(const std::filesystem::path& file, const SettingsData& data);

// The exam type to select for a stored position: the first when it is beyond the catalogue.
int ClampExamType(int position, int examTypeCount);

} // namespace vexamo

#pragma once
// The settings file bound to the main window's panels and windows: what the file stores of
// them and how a stored value goes back to them. Names repeat across the windows, so nothing
// here looks a control up by name: each stored name has its typed accessor, in the file's
// order.

#include "app/Settings.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace vexamo {

class Catalogue;
class DocumentOptionsPanel;
class SubjectListsPanel;
class TFormPregunta;
class TestOptionsPanel;

class SettingsBinding {
  public:
    // What the file stores: the windows in the file's order (the main window first), the
    // panels and the catalogue whose exam types the stored one is checked against.
    struct Parts {
        std::array<QWidget*, kSettingsWindows.size()> windows{};
        SubjectListsPanel* lists = nullptr;
        TestOptionsPanel* testOptions = nullptr;
        DocumentOptionsPanel* documentOptions = nullptr;
        TFormPregunta* formPregunta = nullptr;
        const Catalogue* catalogue = nullptr;
        // The main window's options panel, open or closed ("BotonOpciones").
        std::function<bool()> optionsOpen;
        std::function<void(bool)> setOptionsOpen;
        // False where the desktop places the windows itself and ignores positions.
        std::function<bool()> positionsApply;
    };

    // The panels wait for their heights until the window is laid out: the defaults until a
    // file says otherwise.
    SettingsBinding(std::filesystem::path file, Parts parts);

    const std::filesystem::path& File() const { return file_; }
    // What the file would hold now.
    SettingsData Current() const;
    // Applies what can be read of the file; false, applying nothing, when there is none.
    bool Load();
    // False when the file could not be written, the old one kept.
    bool Save();
    // Applies `settings`; the exam type only when `examTypeRead`.
    void Apply(const SettingsData& settings, bool examTypeRead);
    // Gives the panels the heights waiting for the layout; call once the window is shown.
    void ApplyPanelHeights();

  private:
    void ApplyWindowBlocks(const SettingsData& settings);

    std::filesystem::path file_;
    Parts parts_;
    // Panel heights waiting for the window's layout (the included list's, the document
    // options').
    std::optional<std::pair<int, int>> pendingPanelHeights_;
    // Window blocks as last read, written back for windows not shown since.
    std::array<std::optional<WindowGeometry>, kSettingsWindows.size()> storedWindows_{};
};

} // namespace vexamo

#pragma once
// The column window: when the columns of a spreadsheet's CSV are in doubt, it shows the first
// rows with a choice above each column (Enunciado, Respuesta A..E, Correcta, No importar),
// the separator, the encoding and whether the first row holds titles, and counts as the
// choices change how many questions would come in and how many would be left out.

#include "quizformats/CsvColumns.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vexamo {

class Dialogs;

class TFormColumnasCsv : public QDialog {
    Q_OBJECT
  public:
    explicit TFormColumnasCsv(QWidget* parent = nullptr);

    // Fills the window in for a file's bytes, which must outlive the window's use, starting
    // from `guess`.
    void Prepare(std::string_view bytes, const QString& fileName, const CsvFileGuess& guess);
    CsvChoice Choice() const;

    // What the choice would import and leave out of the whole file.
    int QuestionsToImport() const { return toImport_; }
    int QuestionsToSkip() const { return toSkip_; }
    // The choice above a column (from 0).
    QComboBox* ColumnCombo(int column) const;

    void BotonAceptarClick();

  private:
    // The separator or the encoding changed: the rows are read again.
    void Reread();
    // A role changed: the rows are counted again.
    void Recount();
    void ColumnChanged(int column);
    void ShowRoles(const CsvColumns& columns);
    CsvColumns RolesShown() const;

    std::string_view bytes_;
    std::vector<CsvRow> rows_;
    std::vector<QComboBox*> combos_;
    CsvColumns roles_; // the roles chosen, by column
    // Rows of different lengths read by their first and last cells, until a role is changed.
    bool keyInLastCell_ = false;
    bool filling_ = false;
    int toImport_ = 0;
    int toSkip_ = 0;
    QLabel* labelDuda_ = nullptr;
    QComboBox* comboSeparador_ = nullptr;
    QComboBox* comboCodificacion_ = nullptr;
    QCheckBox* checkTitulos_ = nullptr;
    QTableWidget* tabla_ = nullptr;
    QLabel* labelCuenta_ = nullptr;
    QPushButton* botonAceptar_ = nullptr;
};

enum class CsvColumnsStep { NotCsv, Chosen, Cancelled };

// The columns to read a file with when it is CSV: the titles' guess when it is certain, else
// the choice remembered in `memoryFile` for the same titles, else the column window's answer,
// which is then remembered. NotCsv for files of other formats (and for CSV files that cannot
// be read at all, whose reader says why).
CsvColumnsStep ChooseCsvColumns(Dialogs& boxes, TFormColumnasCsv& form,
                                const std::filesystem::path& memoryFile, std::string_view bytes,
                                const QString& fileName, CsvChoice& choice);

} // namespace vexamo

/*
 * Dialog for when the columns of a CSV file cannot be told with certainty: the user picks
 * separator, encoding, titles row and each column's role. Prepare loads the bytes and the guess,
 * and Reread decodes and parses the rows. Reread then rebuilds the table with one role combo per
 * column above up to twenty sample rows. ShowRoles puts roles into the combos, ColumnChanged keeps
 * each role on one column, and Recount reads every row with the current choice to count questions
 * and enable Accept. The filling_ flag stops the combos' own signals from rereading or recounting
 * while the code sets them. ChooseCsvColumns shows the dialog only when planning leaves the
 * columns undecided.
 */
#include "quizformats/TFormColumnasCsv.h"
#include "quizformats/QuestionImport.h"

#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vexamo {

namespace {

// The rows shown; the count covers the whole file.
constexpr int kRowsShown = 20;
// Longer cell text is cut to this many characters plus an ellipsis; the tooltip keeps the full
// text.
constexpr int kCellCharacters = 60;

// Entries of a column's choice, in this order.
enum RoleEntry { kIgnore = 0, kStatement = 1, kAnswerA = 2, kKey = 7 };

// Same order as the separator combo's entries, so a combo index maps straight to its character.
const char* const kSeparators = ";,\t";

int SeparatorIndex(char separator) {
    const char* at = std::find(kSeparators, kSeparators + 3, separator);
    // A separator not in the list shows as entry 0, the semicolon.
    return at == kSeparators + 3 ? 0 : static_cast<int>(at - kSeparators);
}

QString Count(int n, const char* one, const char* many) {
    // Only n == 1 takes the singular, so 0 reads "0 preguntas".
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

} // namespace

TFormColumnasCsv::TFormColumnasCsv(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormColumnasCsv"));
    setWindowTitle(QStringLiteral("Columnas del archivo"));
    auto* column = new QVBoxLayout(this);
    labelDuda_ = new QLabel(this);
    labelDuda_->setObjectName(QStringLiteral("LabelDuda"));
    labelDuda_->setWordWrap(true);
    column->addWidget(labelDuda_);

    auto* options = new QHBoxLayout;
    auto* form = new QFormLayout;
    comboSeparador_ = new QComboBox(this);
    comboSeparador_->setObjectName(QStringLiteral("ComboSeparador"));
    comboSeparador_->addItems({QStringLiteral("Punto y coma (;)"), QStringLiteral("Coma (,)"),
                               QStringLiteral("Tabulador")});
    comboCodificacion_ = new QComboBox(this);
    comboCodificacion_->setObjectName(QStringLiteral("ComboCodificacion"));
    comboCodificacion_->addItems({QStringLiteral("Automática"), QStringLiteral("UTF-8"),
                                  QStringLiteral("Windows-1252 (ANSI)")});
    form->addRow(QStringLiteral("&Separador:"), comboSeparador_);
    form->addRow(QStringLiteral("C&odificación:"), comboCodificacion_);
    options->addLayout(form);
    checkTitulos_ =
        new QCheckBox(QStringLiteral("La &primera fila tiene los títulos de las columnas"), this);
    checkTitulos_->setObjectName(QStringLiteral("CheckTitulos"));
    options->addWidget(checkTitulos_, 0, Qt::AlignTop);
    options->addStretch();
    column->addLayout(options);

    column->addWidget(
        new QLabel(QStringLiteral("Elige encima de cada columna lo que contiene:"), this));
    tabla_ = new QTableWidget(this);
    tabla_->setObjectName(QStringLiteral("TablaColumnas"));
    tabla_->setAccessibleName(QStringLiteral("Columnas"));
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setSelectionMode(QAbstractItemView::NoSelection);
    tabla_->setWordWrap(false);
    // Tab goes from one column's choice to the next rather than from cell to cell.
    tabla_->setTabKeyNavigation(false);
    // Stretch factor 1 gives the table the dialog's spare height.
    column->addWidget(tabla_, 1);

    labelCuenta_ = new QLabel(this);
    labelCuenta_->setObjectName(QStringLiteral("LabelCuenta"));
    labelCuenta_->setWordWrap(true);
    column->addWidget(labelCuenta_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    botonAceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
    botonAceptar_->setObjectName(QStringLiteral("BotonAceptar"));
    botonAceptar_->setDefault(true);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("BotonCancelar"));
    buttons->addWidget(botonAceptar_);
    buttons->addWidget(cancelar);
    column->addLayout(buttons);
    resize(820, 520);

    connect(botonAceptar_, &QPushButton::clicked, this, &TFormColumnasCsv::BotonAceptarClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Separator and encoding change the rows themselves, so they reparse; the titles box only
    // changes how the same rows are read, so it just recounts.
    connect(comboSeparador_, &QComboBox::currentIndexChanged, this, &TFormColumnasCsv::Reread);
    connect(comboCodificacion_, &QComboBox::currentIndexChanged, this, &TFormColumnasCsv::Reread);
    connect(checkTitulos_, &QCheckBox::toggled, this, &TFormColumnasCsv::Recount);
}

void TFormColumnasCsv::Prepare(std::string_view bytes, const QString& fileName,
                               const CsvFileGuess& guess) {
    bytes_ = bytes;
    // While filling_ is set, the three setters below trigger no Reread; the one Reread at the end
    // runs after roles_ is set.
    filling_ = true;
    comboSeparador_->setCurrentIndex(SeparatorIndex(guess.choice.separator));
    comboCodificacion_->setCurrentIndex(static_cast<int>(guess.choice.encoding));
    checkTitulos_->setChecked(guess.choice.columns.header.value_or(false));
    filling_ = false;
    QString doubt = QStringLiteral("No se sabe con seguridad qué contiene cada columna de ") +
                    Quoted(QFileInfo(fileName).fileName());
    if (!guess.guess.why.empty())
        doubt += QStringLiteral(": ") + QString::fromStdString(guess.guess.why);
    labelDuda_->setText(doubt + QStringLiteral("."));
    // Both are stored before Reread because Reread shows roles_ and Recount reads keyInLastCell_.
    keyInLastCell_ = guess.choice.columns.keyInLastCell;
    roles_ = guess.choice.columns;
    Reread();
}

void TFormColumnasCsv::Reread() {
    if (filling_)
        return;
    BusyCursor busy;
    // currentIndex is -1 when no entry is current, hence the max with 0; the combo's entries
    // follow CsvEncoding's values, as Prepare sets the index by casting the enum.
    const auto encoding = static_cast<CsvEncoding>(std::max(0, comboCodificacion_->currentIndex()));
    const char separator = kSeparators[std::max(0, comboSeparador_->currentIndex())];
    rows_.clear();
    // When decoding fails rows_ stays empty, so the table gets no columns and the count reports
    // what ReadCsvRows makes of no rows.
    if (const auto text = DecodeCsvText(bytes_, encoding))
        rows_ = ParseCsvRows(*text, separator);

    std::size_t widest = 0;
    // The widest of the first 200 rows sets the column count; rows of 3, 5 and 4 cells give 5
    // columns.
    for (std::size_t r = 0; r < rows_.size() && r < 200; ++r)
        widest = std::max(widest, rows_[r].cells.size());
    const int shown = static_cast<int>(std::min<std::size_t>(rows_.size(), kRowsShown));
    tabla_->clear();
    tabla_->setColumnCount(static_cast<int>(widest));
    // Row 0 holds the role combos, so the table has one row more than the sample, and its vertical
    // label is "Contiene" ahead of the file line numbers.
    tabla_->setRowCount(shown + 1);
    QStringList numbers, lines{QStringLiteral("Contiene")};
    for (std::size_t c = 0; c < widest; ++c)
        numbers << QString::number(c + 1);
    tabla_->setHorizontalHeaderLabels(numbers);
    combos_.clear();
    for (int c = 0; c < static_cast<int>(widest); ++c) {
        auto* combo = new QComboBox(tabla_);
        combo->setObjectName(QStringLiteral("ComboColumna%1").arg(c + 1));
        combo->addItem(QStringLiteral("No importar"));
        combo->addItem(QStringLiteral("Enunciado"));
        for (char a = 'A'; a <= 'E'; ++a)
            combo->addItem(QStringLiteral("Respuesta ") + QLatin1Char(a));
        combo->addItem(QStringLiteral("Correcta"));
        tabla_->setCellWidget(0, c, combo);
        combos_.push_back(combo);
        // Each lambda captures its own column index so ColumnChanged knows which combo moved.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, c] { ColumnChanged(c); });
    }
    for (int r = 0; r < shown; ++r) {
        const CsvRow& row = rows_[static_cast<std::size_t>(r)];
        lines << QString::number(row.line);
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            QString text = QString::fromStdString(row.cells[c]).simplified();
            if (text.size() > kCellCharacters)
                text = text.left(kCellCharacters) + QChar(0x2026);
            auto* item = new QTableWidgetItem(text);
            item->setToolTip(QString::fromStdString(row.cells[c]));
            // Sample rows sit one below their index because row 0 holds the combos.
            tabla_->setItem(r + 1, static_cast<int>(c), item);
        }
    }
    tabla_->setVerticalHeaderLabels(lines);
    tabla_->resizeColumnsToContents();
    for (int c = 0; c < tabla_->columnCount(); ++c)
        tabla_->setColumnWidth(c, std::clamp(tabla_->columnWidth(c), 110, 260));
    // The roles stay with their columns, also those a separator tried on the way lost.
    ShowRoles(roles_);
    Recount();
}

void TFormColumnasCsv::ShowRoles(const CsvColumns& columns) {
    roles_ = columns;
    const bool wasFilling = filling_;
    // The previous flag is restored at the end; while it is set, each setCurrentIndex below skips
    // ColumnChanged.
    filling_ = true;
    for (QComboBox* combo : combos_)
        combo->setCurrentIndex(kIgnore);
    auto show = [this](std::optional<std::size_t> column, int entry) {
        // Roles pointing past the current columns are not shown but stay in roles_.
        if (column && *column < combos_.size())
            combos_[*column]->setCurrentIndex(entry);
    };
    if (columns.keyInLastCell) {
        // Shown as the widest row reads: the first cell, the answers, the last cell.
        const std::size_t widest = combos_.size();
        if (widest > 0)
            show(0, kStatement);
        // With 4 columns: statement in 0, answers A and B in 1 and 2 (a = 2 stops since 4 < 4
        // fails), key in 3; with 7 columns answers A to E take 1 to 5.
        for (std::size_t a = 0; a < 5 && a + 2 < widest; ++a)
            show(a + 1, kAnswerA + static_cast<int>(a));
        // A single column gets only the statement, not the key too.
        if (widest > 1)
            show(widest - 1, kKey);
    } else {
        show(columns.statement, kStatement);
        for (std::size_t a = 0; a < 5; ++a)
            show(columns.answers[a], kAnswerA + static_cast<int>(a));
        show(columns.key, kKey);
    }
    filling_ = wasFilling;
}

CsvColumns TFormColumnasCsv::RolesShown() const {
    CsvColumns columns;
    for (std::size_t c = 0; c < combos_.size(); ++c) {
        const int entry = combos_[c]->currentIndex();
        // Entries 2 to 6 map to answers[0] to answers[4]; an unset role stays unset in the default
        // CsvColumns.
        if (entry == kStatement)
            columns.statement = c;
        else if (entry == kKey)
            columns.key = c;
        else if (entry >= kAnswerA && entry < kKey)
            columns.answers[static_cast<std::size_t>(entry - kAnswerA)] = c;
    }
    return columns;
}

void TFormColumnasCsv::ColumnChanged(int column) {
    if (filling_)
        return;
    // Any choice by hand leaves last-cell reading, so Choice takes the roles from the combos.
    keyInLastCell_ = false;
    // One column for each role: the column that had the role chosen here gives it up.
    const int entry = combos_[static_cast<std::size_t>(column)]->currentIndex();
    filling_ = true;
    // Choosing Correcta on column 3 while column 5 had it sets column 5 back to "No importar";
    // filling_ keeps those changes from calling ColumnChanged again.
    for (std::size_t c = 0; c < combos_.size(); ++c)
        if (static_cast<int>(c) != column && entry != kIgnore &&
            combos_[c]->currentIndex() == entry)
            combos_[c]->setCurrentIndex(kIgnore);
    filling_ = false;
    roles_ = RolesShown();
    Recount();
}

CsvChoice TFormColumnasCsv::Choice() const {
    CsvChoice choice;
    choice.separator = kSeparators[std::max(0, comboSeparador_->currentIndex())];
    choice.encoding = static_cast<CsvEncoding>(std::max(0, comboCodificacion_->currentIndex()));
    // In last-cell reading the combos' roles are not used and there is never a titles row.
    if (keyInLastCell_) {
        choice.columns.keyInLastCell = true;
        choice.columns.header = false;
    } else {
        choice.columns = RolesShown();
        choice.columns.header = checkTitulos_->isChecked();
    }
    return choice;
}

QComboBox* TFormColumnasCsv::ColumnCombo(int column) const {
    // nullptr for any column outside the current combos.
    return column >= 0 && column < static_cast<int>(combos_.size())
               ? combos_[static_cast<std::size_t>(column)]
               : nullptr;
}

void TFormColumnasCsv::Recount() {
    if (filling_)
        return;
    BusyCursor busy; // the whole file is read again
    // The titles box is disabled while Choice ignores it.
    checkTitulos_->setEnabled(!keyInLastCell_);
    const CsvChoice choice = Choice();
    // The titles row looks apart from the rows that are read.
    for (int c = 0; c < tabla_->columnCount(); ++c)
        if (QTableWidgetItem* item = tabla_->item(1, c)) {
            QFont font = item->font();
            font.setBold(choice.columns.header == true);
            item->setFont(font);
        }
    // Every parsed row is read, not only the twenty shown.
    const ImportResult result = ReadCsvRows(rows_, choice.columns);
    // A refused read counts nothing, which keeps Accept disabled.
    toImport_ = result.refused ? 0 : static_cast<int>(result.questions.size());
    toSkip_ = result.refused ? 0 : static_cast<int>(result.skipped.size());
    QString text;
    if (result.refused) {
        text = QString::fromStdString(result.error) +
               QStringLiteral(" Elige la columna del enunciado y la de la respuesta correcta.");
    } else {
        text = QStringLiteral("Se importarán ") + Count(toImport_, "pregunta", "preguntas") +
               QStringLiteral("; se omitirán ") + Count(toSkip_, "fila", "filas") +
               QStringLiteral(".");
        if (!result.skipped.empty())
            text += QStringLiteral("\nLa primera omitida, en la línea %1: ")
                        .arg(result.skipped.front().line) +
                    QString::fromStdString(result.skipped.front().reason) + QStringLiteral(".");
    }
    if (keyInLastCell_)
        text = QStringLiteral("Las filas no tienen todas las mismas columnas: cada una se lee por "
                              "sus celdas, la primera como enunciado, la última con texto como "
                              "respuesta correcta y las de en medio como respuestas. Elige una "
                              "columna para decidirlo tú.\n") +
               text;
    labelCuenta_->setText(text);
    // Accept needs at least one question; BotonAceptarClick checks the count again before
    // accepting.
    botonAceptar_->setEnabled(toImport_ > 0);
}

void TFormColumnasCsv::BotonAceptarClick() {
    if (toImport_ > 0)
        accept();
}

CsvColumnsStep ChooseCsvColumns(Dialogs& boxes, TFormColumnasCsv& form,
                                const std::filesystem::path& memoryFile, std::string_view bytes,
                                const QString& fileName, CsvChoice& choice) {
    // The three returns are: NotCsv for a file that is not CSV, Chosen with choice filled, and
    // Cancelled when the dialog is closed without accepting.
    CsvPlan plan;
    {
        // The busy cursor covers only the planning and ends before the dialog opens.
        BusyCursor busy;
        plan = PlanCsvColumns(bytes, fileName.toStdString(), memoryFile);
    }
    if (plan.step == CsvPlan::Step::NotCsv)
        return CsvColumnsStep::NotCsv;
    // choice holds the plan's choice even when the dialog is later cancelled.
    choice = plan.choice;
    if (plan.step == CsvPlan::Step::Chosen)
        return CsvColumnsStep::Chosen;
    const CsvFileGuess& guess = *plan.guess;
    const CsvColumnMemory memory(memoryFile);
    form.Prepare(bytes, fileName, guess);
    if (boxes.Exec(&form) != QDialog::Accepted)
        return CsvColumnsStep::Cancelled;
    // The dialog's choice replaces the plan's only after Accept.
    choice = form.Choice();
    // A file without titles has nothing to be known by next time.
    if (choice.columns.header == true)
        memory.Remember(guess.titles, choice);
    return CsvColumnsStep::Chosen;
}

} // namespace vexamo

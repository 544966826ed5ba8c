/*
 * Shows, for the chosen user and exam type, where marks are being lost: a table per subject, a bar
 * chart of the expected lost points, and the most failed questions, or a single message page
 * whenever nothing can be shown. Each showing runs FillExamList and then Refresh. Refresh loads a
 * WeakPointsReport into report_, looks up the failed questions in the bank into found_, and only
 * then fills the table, the chart and the list, all of which read those two members. ShowMessage
 * empties report_, found_, both tables and the chart together, so the message page never leaves
 * stale figures behind. The export button works apart from the report and writes every answer the
 * user has to a CSV file.
 */
#include "learning/TFormPuntosDebiles.h"

#include "bank/Catalogue.h"
#include "learning/TFormPuntosDebilesChart.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMetaMethod>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace vexamo {

namespace {

// Stands in for any figure that has no answers behind it.
const QString kDash = QStringLiteral("—");

QLabel* Title(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The column count comes from the header list, so the cells written later must follow that order;
// the table is read-only and selects whole rows.
QTableWidget* Table(QWidget* parent, const char* name, const QString& accessibleName,
                    const QStringList& headers) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setAccessibleName(accessibleName);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->setTabKeyNavigation(false); // Tab leaves the table for the next control
    return table;
}

// `share` is a fraction, so 0.6 gives "60 %"; no decimals are shown, and the digits follow the
// current locale.
QString Percent(double share) {
    return QLocale().toString(share * 100, 'f', 0) + QStringLiteral(" %");
}

// One decimal with the locale's separator, so 4.06 lost points shows as 4.1 with that separator.
QString Points(double points) {
    return QLocale().toString(points, 'f', 1);
}

// "60 % (20)": the share and the answers it comes from; a dash with none.
QString ShareWithCount(const Share& s) {
    return s.Known() ? Percent(s.share) + QStringLiteral(" (") + QString::number(s.answers) +
                           QStringLiteral(")")
                     : kDash;
}

// The 95 % interval as "low – high" in whole percents; a dash when the share is not Known().
QString Interval(const Share& s) {
    return s.Known() ? Percent(s.low) + QStringLiteral(" – ") + Percent(s.high) : kDash;
}

// Numbers are right-aligned and text left-aligned, both centred vertically.
QTableWidgetItem* Cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                  : Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

} // namespace

// nowMs_ starts as the wall clock, and SetClock can replace it. The closing ShowMessage(QString())
// leaves the dialog on an empty message page with the test button disabled until the first
// Refresh.
TFormPuntosDebiles::TFormPuntosDebiles(Session& session, QWidget* parent)
    : QDialog(parent), session_(session),
      nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    setObjectName(QStringLiteral("FormPuntosDebiles"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Puntos débiles"));
    resize(760, 640);

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* labelExamen = new QLabel(QStringLiteral("Examen:"), this);
    comboExamenes_ = new QComboBox(this);
    comboExamenes_->setObjectName(QStringLiteral("ComboExamenes"));
    comboExamenes_->setMinimumWidth(220);
    labelExamen->setBuddy(comboExamenes_);
    labelUsuario_ = new QLabel(this);
    labelUsuario_->setObjectName(QStringLiteral("LabelUsuario"));
    top->addWidget(labelExamen);
    top->addWidget(comboExamenes_);
    top->addStretch();
    top->addWidget(labelUsuario_);
    column->addLayout(top);

    // Page order matters: the message label is page 0, and Refresh switches to the figures with
    // setCurrentIndex(1).
    paginas_ = new QStackedWidget(this);
    labelMensaje_ = new QLabel(paginas_);
    labelMensaje_->setObjectName(QStringLiteral("LabelMensaje"));
    labelMensaje_->setAccessibleName(QStringLiteral("Mensaje"));
    labelMensaje_->setWordWrap(true);
    labelMensaje_->setAlignment(Qt::AlignCenter);
    labelMensaje_->setTextInteractionFlags(Qt::TextSelectableByKeyboard |
                                           Qt::TextSelectableByMouse);
    labelMensaje_->setFocusPolicy(Qt::StrongFocus); // so that a screen reader reaches it
    paginas_->addWidget(labelMensaje_);

    auto* figures = new QWidget(paginas_);
    auto* figuresColumn = new QVBoxLayout(figures);
    figuresColumn->setContentsMargins(0, 0, 0, 0);
    figuresColumn->addWidget(Title(figures, QStringLiteral("Materias, de más a menos puntos "
                                                           "perdidos:")));
    tablaMaterias_ = Table(figures, "TablaMaterias", QStringLiteral("Materias"),
                           {QStringLiteral("Materia"), QStringLiteral("Puntos perdidos"),
                            QStringLiteral("Preguntas"), QStringLiteral("Respuestas"),
                            QStringLiteral("Acierto"), QStringLiteral("Intervalo 95 %"),
                            QStringLiteral("Últimos 30 días"), QStringLiteral("Antes")});
    // The indices match the eight headers above: 1 is lost points, 2 is questions drawn, 6 is the
    // last 30 days and 7 is earlier.
    tablaMaterias_->horizontalHeaderItem(1)->setToolTip(
        QStringLiteral("(1 − acierto) × preguntas que el examen toma de la materia"));
    tablaMaterias_->horizontalHeaderItem(2)->setToolTip(
        QStringLiteral("Preguntas que el examen toma de la materia"));
    tablaMaterias_->horizontalHeaderItem(6)->setToolTip(
        QStringLiteral("Acierto de los últimos 30 días (respuestas)"));
    tablaMaterias_->horizontalHeaderItem(7)->setToolTip(
        QStringLiteral("Acierto de antes de los últimos 30 días (respuestas)"));
    tablaMaterias_->horizontalHeader()->setStretchLastSection(true);
    figuresColumn->addWidget(tablaMaterias_, 2);
    auto* labelGrafico = Title(figures, QStringLiteral("Puntos perdidos esperados por materia:"));
    figuresColumn->addWidget(labelGrafico);
    chart_ = new WeakPointsChart(figures);
    chart_->setObjectName(QStringLiteral("GraficoPuntosDebiles"));
    chart_->setAccessibleName(QStringLiteral("Puntos perdidos esperados por materia"));
    chart_->setFocusPolicy(Qt::TabFocus);
    figuresColumn->addWidget(chart_, 1);
    figuresColumn->addWidget(Title(figures, QStringLiteral("Preguntas más falladas:")));
    listaFalladas_ =
        Table(figures, "ListaFalladas", QStringLiteral("Preguntas más falladas"),
              {QStringLiteral("Fallos"), QStringLiteral("Materia"), QStringLiteral("Pregunta")});
    listaFalladas_->horizontalHeader()->setStretchLastSection(true);
    figuresColumn->addWidget(listaFalladas_, 2);
    paginas_->addWidget(figures);
    column->addWidget(paginas_, 1);

    auto* buttons = new QHBoxLayout;
    botonExportarRespuestas_ = new QPushButton(QStringLiteral("Exportar respuestas..."), this);
    botonExportarRespuestas_->setObjectName(QStringLiteral("BotonExportarRespuestas"));
    botonExportarRespuestas_->setToolTip(
        QStringLiteral("Guarda todas las respuestas del usuario en un archivo CSV para una hoja "
                       "de cálculo"));
    botonTestFalladas_ = new QPushButton(QStringLiteral("Hacer test con estas preguntas"), this);
    botonTestFalladas_->setObjectName(QStringLiteral("BotonTestFalladas"));
    botonTestFalladas_->setToolTip(
        QStringLiteral("Empieza un test con las preguntas más falladas de la lista"));
    botonCerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    botonCerrar_->setObjectName(QStringLiteral("BotonCerrar"));
    // With auto-default off, Enter does not press whichever button last had focus, for example
    // closing the dialog or starting a test.
    for (QPushButton* b : {botonExportarRespuestas_, botonTestFalladas_, botonCerrar_})
        b->setAutoDefault(false);
    buttons->addWidget(botonExportarRespuestas_);
    buttons->addWidget(botonTestFalladas_);
    buttons->addStretch();
    buttons->addWidget(botonCerrar_);
    column->addLayout(buttons);

    // Picking another exam recomputes everything; FillExamList blocks the combo's signals while
    // refilling, so this does not fire once per added item.
    connect(comboExamenes_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(botonExportarRespuestas_, &QPushButton::clicked, this,
            &TFormPuntosDebiles::BotonExportarRespuestasClick);
    connect(botonTestFalladas_, &QPushButton::clicked, this,
            &TFormPuntosDebiles::BotonTestFalladasClick);
    connect(botonCerrar_, &QPushButton::clicked, this, &QDialog::accept);
    ShowMessage(QString());
}

TFormPuntosDebiles::~TFormPuntosDebiles() = default;

// Only records the user and updates the title and label; the figures change at the next Refresh,
// which showing the dialog triggers.
void TFormPuntosDebiles::PrepareUser(const std::string& user) {
    user_ = user;
    setWindowTitle(user.empty() ? QStringLiteral("Puntos débiles")
                                : QStringLiteral("Puntos débiles de ") + ToQString(user));
    labelUsuario_->setText(user.empty() ? QString()
                                        : QStringLiteral("Usuario: ") + ToQString(user));
}

// The clock is called once per Refresh and its value is handed to LoadWeakPoints.
void TFormPuntosDebiles::SetClock(std::function<std::int64_t()> nowMs) {
    nowMs_ = std::move(nowMs);
}

// Each showing rebuilds the exam list and the figures, so they reflect the catalogue and record as
// they are at that moment.
void TFormPuntosDebiles::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormPuntosDebiles::FormShow() {
    FillExamList();
    Refresh();
}

void TFormPuntosDebiles::FillExamList() {
    const Catalogue& catalogue = session_.GetCatalogue();
    const QSignalBlocker quiet(comboExamenes_);
    // Keeps the previous choice only while it is still a valid index: with 2 exam types left and 3
    // chosen before, the combo falls back to 0.
    const int previous = comboExamenes_->currentIndex();
    comboExamenes_->clear();
    for (const ExamTypeRecord& exam : catalogue.examTypes)
        comboExamenes_->addItem(ToQString(exam.Name()));
    // The exam type chosen last time, when it is still there.
    comboExamenes_->setCurrentIndex(previous >= 0 && previous < comboExamenes_->count() ? previous
                                                                                        : 0);
}

// Empty whenever the figures page is shown, even though the label keeps its old text.
QString TFormPuntosDebiles::Message() const {
    return paginas_->currentWidget() == labelMensaje_ ? labelMensaje_->text() : QString();
}

// report_ and found_ are cleared together because FoundKeys and FillFailedList index one by the
// other; a blank text gives the label the generic accessible name it had at construction.
void TFormPuntosDebiles::ShowMessage(const QString& text) {
    report_ = {};
    found_.clear();
    labelMensaje_->setText(text);
    labelMensaje_->setAccessibleName(text.trimmed().isEmpty() ? QStringLiteral("Mensaje") : text);
    paginas_->setCurrentWidget(labelMensaje_);
    tablaMaterias_->setRowCount(0);
    listaFalladas_->setRowCount(0);
    chart_->SetBars({});
    botonTestFalladas_->setEnabled(false);
}

void TFormPuntosDebiles::Refresh() {
    // The test button appears only when something is connected to TestOfMostFailedRequested;
    // otherwise a click would reach no one.
    botonTestFalladas_->setVisible(
        isSignalConnected(QMetaMethod::fromSignal(&TFormPuntosDebiles::TestOfMostFailedRequested)));
    LearningStore* store = session_.Learning();
    // Export depends only on a store and a user, so it is decided before any of the message cases
    // below.
    botonExportarRespuestas_->setEnabled(store != nullptr && !user_.empty());
    const QString user = Quoted(ToQString(user_));
    // Checks run in order (store, user, subjects in the exam, loading, any answers at all), and
    // each failure ends on the message page.
    if (!store) {
        ShowMessage(QStringLiteral("El registro de respuestas no está disponible en esta sesión, "
                                   "así que no hay puntos débiles que mostrar."));
        return;
    }
    if (user_.empty()) {
        ShowMessage(QStringLiteral("No hay ningún usuario elegido."));
        return;
    }
    const Catalogue& catalogue = session_.GetCatalogue();
    const int examType = comboExamenes_->currentIndex();
    const std::vector<ExamDraw> exam = ExamDrawsOf(catalogue, examType);
    const QString examName = Quoted(comboExamenes_->currentText());
    if (exam.empty()) {
        ShowMessage(QStringLiteral("El examen ") + examName +
                    QStringLiteral(" no incluye ninguna materia."));
        return;
    }
    WeakPointsReport report;
    std::string error;
    // The error names the store's location as well as the reason, so the user can see which record
    // failed.
    if (!LoadWeakPoints(*store, user_, exam, nowMs_(), report, error)) {
        ShowMessage(QStringLiteral("No se han podido leer las respuestas de ") + user +
                    QStringLiteral(" (") + QString::fromStdString(store->Where()) +
                    QStringLiteral("):\n") + QString::fromStdString(error));
        return;
    }
    // With no answers in the exam's subjects, a message replaces what would otherwise be an
    // all-dash table.
    if (report.answers == 0) {
        ShowMessage(QStringLiteral("Todavía no hay respuestas de ") + user +
                    QStringLiteral(" en las materias del examen ") + examName +
                    QStringLiteral(".\nLos puntos débiles aparecen en cuanto se hace algún test."));
        return;
    }
    // report_ must be set before FindFailedQuestions and the Fill methods, which all read it.
    report_ = std::move(report);
    // FillFailedList and FoundKeys read found_[i] for each position i of mostFailed, so the lookup
    // must return one entry per failed question in the same order.
    found_ = FindFailedQuestions(catalogue, report_.mostFailed, store);
    paginas_->setCurrentIndex(1);
    FillTable();
    FillChart();
    FillFailedList();
    // Enabled only if at least one failed question is still in the bank, because
    // BotonTestFalladasClick sends only those keys.
    botonTestFalladas_->setEnabled(!FoundKeys().isEmpty());
}

void TFormPuntosDebiles::FillTable() {
    // One row per subject, in the order the report gives them.
    tablaMaterias_->setRowCount(static_cast<int>(report_.subjects.size()));
    int row = 0;
    for (const SubjectWeakness& w : report_.subjects) {
        // Same order as the eight headers; a subject without an expected loss shows a dash in the
        // lost-points column.
        const QString cells[] = {
            ToQString(w.subject),
            w.expectedLoss ? Points(*w.expectedLoss) : kDash,
            QString::number(w.drawn),
            QString::number(w.overall.answers),
            w.overall.Known() ? Percent(w.overall.share) : kDash,
            Interval(w.overall),
            ShareWithCount(w.recent),
            ShareWithCount(w.earlier),
        };
        // Only the subject name (column 0) is left-aligned.
        for (int c = 0; c < 8; ++c)
            tablaMaterias_->setItem(row, c, Cell(cells[c], c > 0));
        ++row;
    }
    tablaMaterias_->resizeColumnsToContents();
}

void TFormPuntosDebiles::FillChart() {
    std::vector<WeakPointsChart::Bar> bars;
    for (const SubjectWeakness& w : report_.subjects) {
        WeakPointsChart::Bar bar;
        bar.name = ToQString(w.subject);
        // A subject without an expected loss keeps the bar's default value and shows a dash; its
        // spoken text says there are no answers instead of giving the share and interval.
        if (w.expectedLoss) {
            bar.value = *w.expectedLoss;
            bar.label = Points(*w.expectedLoss);
            // The spoken text gives a screen reader everything the bar and table show, for example
            // "Historia: 4,1 puntos perdidos de 60, acierto 93 % (de 90 % a 95 %) en 120
            // respuestas".
            bar.spoken = bar.name + QStringLiteral(": ") + bar.label +
                         QStringLiteral(" puntos perdidos de ") + QString::number(w.drawn) +
                         QStringLiteral(", acierto ") + Percent(w.overall.share) +
                         QStringLiteral(" (de ") + Percent(w.overall.low) + QStringLiteral(" a ") +
                         Percent(w.overall.high) + QStringLiteral(") en ") +
                         QString::number(w.overall.answers) + QStringLiteral(" respuestas");
        } else {
            bar.label = kDash;
            bar.spoken = bar.name + QStringLiteral(": sin respuestas");
        }
        bars.push_back(std::move(bar));
    }
    chart_->SetBars(std::move(bars));
}

// The failures column reads like "3 de 5", meaning failures out of answers. Questions no longer in
// the bank keep their row with a note, so the counts still show.
void TFormPuntosDebiles::FillFailedList() {
    listaFalladas_->setRowCount(static_cast<int>(report_.mostFailed.size()));
    for (std::size_t i = 0; i < report_.mostFailed.size(); ++i) {
        const FailedQuestion& q = report_.mostFailed[i];
        const FoundQuestion& f = found_[i];
        const int row = static_cast<int>(i);
        listaFalladas_->setItem(
            row, 0,
            Cell(QString::number(q.failures) + QStringLiteral(" de ") + QString::number(q.answers),
                 true));
        listaFalladas_->setItem(row, 1, Cell(ToQString(q.subject), false));
        auto* text =
            Cell(f.found ? ToQString(f.text)
                         : QStringLiteral("(esta pregunta ya no está en el banco de preguntas)"),
                 false);
        // The full question text goes into the tooltip, since the last column may cut it off.
        text->setToolTip(text->text());
        listaFalladas_->setItem(row, 2, text);
    }
    listaFalladas_->resizeColumnToContents(0);
    listaFalladas_->resizeColumnToContents(1);
}

// Keys of the failed questions still in the bank, in list order; questions that were not found are
// skipped.
QStringList TFormPuntosDebiles::FoundKeys() const {
    QStringList keys;
    for (std::size_t i = 0; i < found_.size(); ++i)
        if (found_[i].found)
            keys << QString::fromStdString(report_.mostFailed[i].key);
    return keys;
}

// Emits the keys and then closes the dialog with accept(); an empty list does neither.
void TFormPuntosDebiles::BotonTestFalladasClick() {
    const QStringList keys = FoundKeys();
    if (keys.isEmpty())
        return;
    Q_EMIT TestOfMostFailedRequested(keys);
    accept();
}

// Exports every stored answer of the user, whatever exam is chosen, and reports each outcome
// through the session's dialogs.
void TFormPuntosDebiles::BotonExportarRespuestasClick() {
    LearningStore* store = session_.Learning();
    if (!store || user_.empty())
        return;
    Dialogs& dialogs = session_.GetDialogs();
    const QString user = ToQString(user_);
    std::vector<AnswerRow> rows;
    if (!store->Rows(RowQuery{user_, {}, INT64_MIN}, rows)) {
        dialogs.Error(this, QStringLiteral("\nNo se han podido leer las respuestas de ") +
                                Quoted(user) + QStringLiteral(":\n") +
                                QString::fromStdString(store->ErrorText()));
        return;
    }
    // With nothing to export, the user is told so before any file dialog opens.
    if (rows.empty()) {
        dialogs.Information(this, QStringLiteral("\nTodavía no hay respuestas de ") + Quoted(user) +
                                      QStringLiteral(" que exportar."));
        return;
    }
    const QString suggested =
        QDir::home().filePath(QStringLiteral("Respuestas de ") + user + QStringLiteral(".csv"));
    QString name = dialogs.SaveFileName(this, QStringLiteral("Exportar respuestas"), suggested,
                                        QStringLiteral("Archivos CSV (*.csv)"));
    if (name.isEmpty())
        return;
    // The extension is added only when the name has none: "datos" becomes "datos.csv", while
    // "datos.txt" stays as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".csv");
    std::string error;
    if (!ExportAnswersCsv(std::filesystem::path(name.toStdString()), rows, error)) {
        dialogs.Error(this, QStringLiteral("\n") + QString::fromStdString(error));
        return;
    }
    // The count uses the locale's digit grouping.
    dialogs.Information(this, QStringLiteral("\nSe han exportado ") +
                                  QLocale().toString(static_cast<qlonglong>(rows.size())) +
                                  QStringLiteral(" respuestas a ") + Quoted(name));
}

} // namespace vexamo

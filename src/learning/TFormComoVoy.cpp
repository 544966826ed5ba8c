/*
 * A dialog that forecasts the student's mark in an exam type and shows when guessing an answer
 * pays. Prepare sets the state shared by the other methods: it reads the user's learning rows into
 * rows_, sets haveRecord_ and nowMs_, and fills the exam types from the catalogue. Refresh turns
 * the chosen type into the subjects drawn and fills the forecast page: the summary, the check
 * against past tests and the chart. Refresh then calls RefreshGuessing, which fills the guessing
 * table and the pass chances for the counts the student enters. Prepare must run before the dialog
 * shows anything.
 */
#include "learning/TFormComoVoy.h"

#include "bank/Catalogue.h"
#include "learning/ExamForecast.h"
#include "learning/ForecastChart.h"
#include "learning/GuessAdvice.h"
#include "platform/QtText.h"
#include "platform/Session.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vexamo {

namespace {

// Takes a fraction, not a percentage, and writes it with the Spanish decimal comma and one
// decimal: 0.125 gives "12,5 %".
QString Percent(double share) {
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(share * 100, 'f', 1) +
           QStringLiteral(" %");
}

// The text can be selected and copied, and Tab focus lets a keyboard user reach it even though a
// label takes no input.
QLabel* WrappedLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    label->setFocusPolicy(Qt::TabFocus); // read by a screen reader when reached with Tab
    return label;
}

} // namespace

TFormComoVoy::TFormComoVoy(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("FormComoVoy"));
    setWindowTitle(QStringLiteral("¿Cómo voy?"));

    examTypes_ = new QComboBox(this);
    examTypes_->setObjectName(QStringLiteral("ComboTipoExamen"));
    examTypes_->setAccessibleName(QStringLiteral("Tipo de examen"));
    // Zero shows "no restar" through the special value text. The default 3 takes one point off for
    // every three wrong answers.
    divisor_ = new QSpinBox(this);
    divisor_->setObjectName(QStringLiteral("NumPreguntasRestar"));
    divisor_->setRange(0, 100);
    divisor_->setValue(3);
    divisor_->setSpecialValueText(QStringLiteral("no restar"));
    divisor_->setAccessibleName(QStringLiteral("Restar 1 por cada tantas preguntas mal"));
    // The Spanish locale makes the mark read and type with a decimal comma. It steps by quarter
    // points within 0 to 10.
    passMark_ = new QDoubleSpinBox(this);
    passMark_->setObjectName(QStringLiteral("NotaCorte"));
    passMark_->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    passMark_->setRange(0, 10);
    passMark_->setDecimals(2);
    passMark_->setSingleStep(0.25);
    passMark_->setValue(5);
    passMark_->setAccessibleName(QStringLiteral("Nota de corte sobre 10"));

    auto* settings = new QFormLayout;
    settings->addRow(QStringLiteral("&Tipo de examen:"), examTypes_);
    settings->addRow(QStringLiteral("&Restar 1 por cada (preguntas mal):"), divisor_);
    settings->addRow(QStringLiteral("&Nota de corte (sobre 10):"), passMark_);

    // Two pages, so that the window fits a small screen: the forecast, and when to guess.
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("Paginas"));
    pages->setAccessibleName(QStringLiteral("Previsión o azar"));
    auto* forecastBox = new QWidget(pages);
    summary_ = WrappedLabel(forecastBox, "LabelPrevision");
    QFont big = summary_->font();
    big.setPointSize(big.pointSize() + 2);
    summary_->setFont(big);
    summary_->setAccessibleName(QStringLiteral("Previsión"));
    check_ = WrappedLabel(forecastBox, "LabelComprobacion");
    check_->setAccessibleName(QStringLiteral("Comprobación con tus tests"));
    chart_ = new ForecastChart(forecastBox);
    chart_->setObjectName(QStringLiteral("GraficoPrevision"));
    auto* forecastLayout = new QVBoxLayout(forecastBox);
    forecastLayout->addWidget(summary_);
    forecastLayout->addWidget(check_);
    forecastLayout->addWidget(chart_, 1);

    auto* guessBox = new QWidget(pages);
    guessTable_ = new QTableWidget(0, 5, guessBox);
    guessTable_->setObjectName(QStringLiteral("TablaAzar"));
    guessTable_->setAccessibleName(QStringLiteral("Valor de contestar al azar"));
    guessTable_->setHorizontalHeaderLabels(
        {QStringLiteral("Respuestas"), QStringLiteral("Descartadas"),
         QStringLiteral("Acierto al azar"), QStringLiteral("Valor esperado"),
         QStringLiteral("¿Compensa?")});
    guessTable_->verticalHeader()->hide();
    guessTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    guessTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    guessTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    guessTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    guessTable_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    answers_ = new QComboBox(guessBox);
    answers_->setObjectName(QStringLiteral("ComboRespuestas"));
    answers_->setAccessibleName(QStringLiteral("Respuestas por pregunta"));
    answers_->addItems({QStringLiteral("4"), QStringLiteral("5")});
    sure_ = new QSpinBox(guessBox);
    sure_->setObjectName(QStringLiteral("Seguras"));
    sure_->setRange(0, 500);
    sure_->setAccessibleName(QStringLiteral("Preguntas seguras"));
    auto* plan = new QFormLayout;
    plan->addRow(QStringLiteral("Respuestas &por pregunta:"), answers_);
    plan->addRow(QStringLiteral("&Seguras:"), sure_);
    // Caption e is for doubtful questions with e answers ruled out. The & marks each row's
    // keyboard shortcut.
    const char* const doubtfulCaptions[] = {
        "Dudosas sin &descartar ninguna:", "Dudosas con &1 descartada:",
        "Dudosas con &2 descartadas:", "Dudosas con &3 descartadas:"};
    for (int e = 0; e < 4; ++e) {
        auto* spin = new QSpinBox(guessBox);
        spin->setObjectName(QStringLiteral("Dudosas%1").arg(e));
        spin->setRange(0, 500);
        QString caption = QString::fromUtf8(doubtfulCaptions[e]);
        // QString::remove changes caption in place, so the row label below is built again from the
        // original bytes to keep its &. Here "Dudosas con &1 descartada:" becomes the accessible
        // name "Dudosas con 1 descartada", without the colon.
        spin->setAccessibleName(caption.remove(QLatin1Char('&')).chopped(1));
        plan->addRow(QString::fromUtf8(doubtfulCaptions[e]), spin);
        doubtful_.push_back(spin);
    }
    choices_ = WrappedLabel(guessBox, "LabelEleccion");
    choices_->setAccessibleName(QStringLiteral("Probabilidad de aprobar"));
    // The table across the box; below it, what the student counts and the chances it gives.
    auto* guessLayout = new QVBoxLayout(guessBox);
    guessLayout->addWidget(guessTable_);
    auto* planRow = new QHBoxLayout;
    planRow->addLayout(plan, 1);
    planRow->addWidget(choices_, 1, Qt::AlignTop);
    guessLayout->addLayout(planRow);

    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    close->setObjectName(QStringLiteral("BotonCerrar"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    pages->addTab(forecastBox, QStringLiteral("Pre&visión del examen"));
    pages->addTab(guessBox, QStringLiteral("¿Contestar o dejar en &blanco?"));
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(760, 600);

    // A change to the exam settings reruns the whole forecast, which ends in RefreshGuessing. A
    // change on the guessing page redoes only that page.
    connect(examTypes_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(divisor_, &QSpinBox::valueChanged, this, [this] { Refresh(); });
    connect(passMark_, &QDoubleSpinBox::valueChanged, this, [this] { Refresh(); });
    connect(answers_, &QComboBox::currentIndexChanged, this, [this] { RefreshGuessing(); });
    connect(sure_, &QSpinBox::valueChanged, this, [this] { RefreshGuessing(); });
    for (QSpinBox* spin : doubtful_)
        connect(spin, &QSpinBox::valueChanged, this, [this] { RefreshGuessing(); });
}

// nowMs is kept for the chart's weeks. With no learning store, or when Rows fails, haveRecord_
// stays false and Refresh shows that the record is not available.
void TFormComoVoy::Prepare(const QString& userName, int examType, std::int64_t nowMs) {
    nowMs_ = nowMs;
    rows_.clear();
    LearningStore* store = session_.Learning();
    haveRecord_ = false;
    if (store) {
        RowQuery query;
        query.user = ToCp1252(userName);
        haveRecord_ = store->Rows(query, rows_);
    }
    // Without the blocker, clear, each addItem and setCurrentIndex would each fire
    // currentIndexChanged and rerun Refresh. Refresh runs once, at the end.
    const QSignalBlocker block(examTypes_);
    examTypes_->clear();
    const Catalogue& catalogue = session_.GetCatalogue();
    for (const ExamTypeRecord& type : catalogue.examTypes)
        examTypes_->addItem(ToQString(type.Name()));
    // A remembered index outside the list is pulled in: with 3 types, 7 becomes 2. The max with 0
    // keeps the range valid when there are no types.
    examTypes_->setCurrentIndex(std::clamp(examType, 0, std::max(examTypes_->count() - 1, 0)));
    Refresh();
}

// The exam's total questions: the sum over the subjects the type includes. It is 0 when no valid
// type is selected, and RefreshGuessing reads that as "use the student's own counts".
int TFormComoVoy::ExamQuestions() const {
    const Catalogue& catalogue = session_.GetCatalogue();
    const int type = examTypes_->currentIndex();
    if (type < 0 || type >= catalogue.ExamTypeCount())
        return 0;
    int total = 0;
    for (int s = 0; s < catalogue.SubjectCount(); ++s)
        if (catalogue.examTypes[static_cast<std::size_t>(type)].IsIncluded(s))
            total += catalogue.examTypes[static_cast<std::size_t>(type)].QuestionsFor(s);
    return total;
}

void TFormComoVoy::Refresh() {
    const Catalogue& catalogue = session_.GetCatalogue();
    const int type = examTypes_->currentIndex();
    std::vector<SubjectDraw> exam;
    std::string typeName;
    // Only included subjects that draw at least one question enter the forecast. A type that
    // includes none leaves exam empty, which Refresh reports.
    if (type >= 0 && type < catalogue.ExamTypeCount()) {
        const ExamTypeRecord& record = catalogue.examTypes[static_cast<std::size_t>(type)];
        typeName = record.Name();
        for (int s = 0; s < catalogue.SubjectCount(); ++s)
            if (record.IsIncluded(s) && record.QuestionsFor(s) > 0)
                exam.push_back({catalogue.subjects[static_cast<std::size_t>(s)].Name(),
                                record.QuestionsFor(s)});
    }
    const int divisor = divisor_->value();
    // The missing record is checked first, so it is what the student sees even when the exam type
    // is also empty.
    if (!haveRecord_) {
        summary_->setText(QStringLiteral("El registro de aprendizaje no está disponible: no hay "
                                         "respuestas con las que prever la nota."));
        check_->clear();
        chart_->SetPoints({});
    } else if (exam.empty()) {
        summary_->setText(QStringLiteral("Este tipo de examen no saca preguntas de ninguna "
                                         "materia."));
        check_->clear();
        chart_->SetPoints({});
    } else {
        // The forecast rests on tallies of first answers to questions not seen before. Until it
        // has kForecastMinimumAnswers of them it gives only the counts that are missing.
        const ExamForecast forecast(exam, divisor, FirstSeenTallies(rows_));
        if (!forecast.EnoughData()) {
            summary_->setText(QStringLiteral("Todavía faltan datos: la previsión necesita %1 "
                                             "respuestas a preguntas vistas por primera vez en "
                                             "las materias de este examen, y llevas %2. Faltan %3.")
                                  .arg(kForecastMinimumAnswers)
                                  .arg(forecast.FirstSeenAnswers())
                                  .arg(forecast.MissingAnswers()));
        } else {
            summary_->setText(
                QStringLiteral("Nota prevista en un examen de %1 preguntas: %2 sobre 10 (el 80 % "
                               "de las veces, entre %3 y %4).\nProbabilidad de llegar a un %5: %6.")
                    .arg(forecast.Questions())
                    .arg(MarkText(forecast.Median()), MarkText(forecast.Low()),
                         MarkText(forecast.High()), MarkText(passMark_->value()),
                         Percent(forecast.PassChance(passMark_->value()))));
        }
        // The check against past general tests of this type is shown whether or not there is
        // enough data for a new forecast. It uses the same divisor as the forecast.
        const ForecastCheck past = CheckPastForecasts(rows_, typeName, divisor);
        if (past.tests == 0)
            check_->setText(QStringLiteral("Aún no hay tests generales de este tipo hechos con "
                                           "una previsión con la que compararlos."));
        else
            check_->setText(QStringLiteral("De tus %1 tests generales de este tipo con previsión, "
                                           "%2 quedaron dentro de su intervalo del 80 %.")
                                .arg(past.tests)
                                .arg(past.inside));
        // The chart gets points only on this branch. The other branches clear it, so a stale chart
        // never stays beside a message.
        chart_->SetPoints(ForecastOverWeeks(rows_, exam, divisor, nowMs_));
    }
    // The guessing page also depends on the divisor and the pass mark, so every refresh ends by
    // redoing it.
    RefreshGuessing();
}

void TFormComoVoy::RefreshGuessing() {
    const int divisor = divisor_->value();
    // The table of guessing value depends only on the divisor. Its rows are rebuilt from scratch
    // on each call.
    const auto table = vexamo::GuessTable(divisor);
    guessTable_->setRowCount(static_cast<int>(table.size()));
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    for (int r = 0; r < static_cast<int>(table.size()); ++r) {
        const GuessTableRow& row = table[static_cast<std::size_t>(r)];
        // The value is rounded to thousandths. Adding 0.0 turns a negative zero into a positive
        // one, so a value like -0.0001 shows as "0,000" and not "-0,000".
        const QString cells[] = {
            QString::number(row.answers), QString::number(row.ruledOut), Percent(row.chance),
            spanish.toString(std::round(row.value * 1000) / 1000 + 0.0, 'f', 3),
            row.pays ? QStringLiteral("Sí") : QStringLiteral("No")};
        for (int c = 0; c < 5; ++c)
            guessTable_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }

    // Combo index 1 is "5". Anything else, including no selection, counts as 4 answers.
    const int answers = answers_->currentIndex() == 1 ? 5 : 4;
    // Three ruled out only leaves a choice with 5 answers. With 4 the spin box is disabled, and
    // its value is not read because the loop below stops at answers - 2.
    doubtful_[3]->setEnabled(answers == 5);
    AnswerPlan plan;
    plan.answers = answers;
    plan.divisor = divisor;
    plan.sure = sure_->value();
    // One count for each number ruled out, from 0 up to answers - 2, so at least two options stay
    // open: 3 counts with 4 answers, 4 with 5.
    for (int e = 0; e <= answers - 2; ++e)
        plan.doubtful.push_back(doubtful_[static_cast<std::size_t>(e)]->value());
    int questions = ExamQuestions();
    if (questions == 0) // no exam type: the questions the student counted
        questions = plan.sure + std::accumulate(plan.doubtful.begin(), plan.doubtful.end(), 0);
    // The pass mark over 10 in hundredths: net ≥ hundredths × questions / 1000.
    plan.passNumerator = std::llround(passMark_->value() * 100) * questions;
    plan.passDenominator = 1000;
    const auto choices = PassChances(plan);
    // The text lists the pass chance of each choice PassChances returns, then the one BestChoice
    // picks from them.
    QStringList lines;
    lines << QStringLiteral("Probabilidad de llegar a un %1 en %2 preguntas:")
                 .arg(MarkText(passMark_->value()))
                 .arg(questions);
    for (const GuessChoice& choice : choices)
        lines << QStringLiteral("%1: %2").arg(QString::fromUtf8(ChoiceText(plan, choice)),
                                              Percent(choice.passChance));
    lines << QStringLiteral("Lo mejor: %1.")
                 .arg(QString::fromUtf8(ChoiceText(plan, choices[BestChoice(choices)])));
    choices_->setText(lines.join(QLatin1Char('\n')));
}

} // namespace vexamo

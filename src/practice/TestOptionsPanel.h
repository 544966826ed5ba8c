#pragma once
// The test options of the main window (forced number of questions, time limit, grouping,
// no repeat, topic filter, font size) and the start of a test: assembly through the test
// core, then the test window.

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace vexamo {

class LearningStore;
class Session;
class SubjectListsPanel;
class TFormPregunta;

// Number fields with arrow buttons: the field accepts from the keyboard only digits (main row
// and keypad), Backspace, Delete, Home, End, the arrows and the focus keys Tab and Shift+Tab;
// the buttons step the value between `minimum` and `maximum`. The whole number is selected when
// the field gets the focus (click, Tab or Shift+Tab) and with Ctrl+A, so that typing replaces it.
// Returns the widget holding the field and its buttons.
QWidget* MakeNumberField(QLineEdit* field, int minimum, int maximum, int step, bool digitsOnly,
                         int maxTyped, QWidget* parent);

class TestOptionsPanel : public QWidget {
    Q_OBJECT
  public:
    TestOptionsPanel(Session& session, SubjectListsPanel& lists, TFormPregunta& testWindow,
                     QWidget* parent = nullptr);
    ~TestOptionsPanel() override;

    QCheckBox* CheckerNumPreguntas() const { return checkerNumPreguntas_; }
    // Controls kept by the settings file; a change made to them from code runs their usual
    // reactions (the test window follows the font size and "no repeat").
    QCheckBox* CheckerTiempo() const { return checkerTiempo_; }
    QCheckBox* CheckerAgruparPreguntas() const { return checkerAgruparPreguntas_; }
    QCheckBox* CheckerNoRepetir() const { return checkerNoRepetir_; }
    QCheckBox* CheckTemas() const { return checkTemas_; }
    QCheckBox* CheckInclResp() const { return checkInclResp_; }
    QCheckBox* CheckMayMin() const { return checkMayMin_; }
    // "Preguntas falladas": the test takes the user's failed questions, within the exam type's
    // subjects (general) or the chosen subject (specific). Off by default.
    QCheckBox* CheckFalladas() const { return checkFalladas_; }
    // "Repaso del día": the user's questions due today, lowest recall first, then new ones up
    // to the day's number, within the exam type's subjects (general) or the chosen subject
    // (specific). Excludes "Preguntas falladas". Off by default. Beside it the desired retention
    // in hundredths (80 .. 97) and the new questions a day (0 .. 200), kept for each user in
    // "Vexamo repaso.txt", and the label "Para repasar hoy: N".
    QCheckBox* CheckRepaso() const { return checkRepaso_; }
    QLineEdit* NumRetencion() const { return numRetencion_; }
    QLineEdit* NumNuevasDia() const { return numNuevasDia_; }
    QLabel* LabelRepaso() const { return labelRepaso_; }
    // Reads the review settings of the user logged in into the fields and counts again what is
    // due; the main window calls it after every log-in. The lists' exam type, mode and chosen
    // subject are followed on their own.
    void RefreshReview();
    // Milliseconds since 1970 (UTC) for what is due today; the system clock unless a test sets one.
    void SetClock(std::function<std::int64_t()> nowMs);
    QLineEdit* NumTiempo() const { return numTiempo_; }
    QLineEdit* NumPreguntas() const { return numPreguntas_; }
    bool FontSize8() const;
    void SetFontSize8(bool eight); // else 12
    // Switches the topic filter and enables its options exactly when it is on, even when it
    // had that state already.
    void SetTopicFilter(bool on);
    // The topic controls (CheckTemas, EditTemas, CheckInclResp, CheckMayMin), placed by the
    // lists panel inside PanelTestEspecifico.
    QWidget* TopicOptions() const { return topicOptions_; }

    // The seed of the random draws; the program uses the clock, tests a fixed value.
    void SetSeedSource(std::function<std::uint32_t()> seedSource);

    // Draws a test into the test window's plan; false (with its message shown) when nothing
    // was drawn. Also used by the document export and printing.
    bool AssembleTest();
    int TotalQuestions() const { return totalQuestions_; }

    // A test of exactly the questions with these keys (as "Puntos débiles" lists them), found
    // where the latest answer of `owner` (Windows-1252; empty: the user logged in) left them,
    // taken like a "Preguntas falladas" test: a wrong answer comes back. The time limit applies;
    // the number of questions and the chosen subjects do not. False, with its message shown,
    // when no test was drawn.
    bool StartTestOfQuestions(const QStringList& keys, const std::string& owner = {});

  public Q_SLOTS:
    // "Empezar test..." (Ctrl+T), the button EmpezarTest and Enter in EditTemas.
    void StartTest();

  private:
    void CheckTemasClick();
    // `keys`: a test of exactly those questions (StartTestOfQuestions).
    bool AssembleFailedTest(const std::vector<std::string>* keys = nullptr,
                            const std::string& owner = {});
    bool AssembleReviewTest();
    // The learning record of the user logged in, for a test built on it; none after a warning
    // (`notNamed` for a guest or the administrator; no record: "...no está disponible: " and
    // `whatCannotBeDone`).
    LearningStore* RecordOfTheUser(const QString& notNamed, const QString& whatCannotBeDone);
    // The chosen subjects' names (Windows-1252) and what the exam draws from each.
    std::vector<std::pair<int, int>> ReviewSubjects() const;
    void UpdateDueCount();
    void AfterTest(); // the main window becomes active again and the due count is refreshed
    // Brings the fields into range and writes them for the user logged in.
    void ReviewFieldsEdited();
    double Retention() const;
    int NewPerDay() const;

    Session& session_;
    SubjectListsPanel& lists_;
    TFormPregunta& testWindow_;
    std::function<std::uint32_t()> seedSource_;
    int totalQuestions_ = 0;

    QCheckBox* checkerNumPreguntas_ = nullptr;
    QLineEdit* numPreguntas_ = nullptr;
    QCheckBox* checkerTiempo_ = nullptr;
    QLineEdit* numTiempo_ = nullptr;
    QCheckBox* checkerAgruparPreguntas_ = nullptr;
    QCheckBox* checkerNoRepetir_ = nullptr;
    QRadioButton* tamanoFuente8_ = nullptr;
    QRadioButton* tamanoFuente12_ = nullptr;
    QWidget* topicOptions_ = nullptr;
    QCheckBox* checkTemas_ = nullptr;
    QLineEdit* editTemas_ = nullptr;
    QCheckBox* checkInclResp_ = nullptr;
    QCheckBox* checkMayMin_ = nullptr;
    QCheckBox* checkFalladas_ = nullptr;
    QCheckBox* checkRepaso_ = nullptr;
    QLineEdit* numRetencion_ = nullptr;
    QLineEdit* numNuevasDia_ = nullptr;
    QLabel* labelRepaso_ = nullptr;
    QWidget* reviewFields_ = nullptr;
    std::function<std::int64_t()> nowMs_;
    QString reviewUser_; // whose settings the fields show
};

} // namespace vexamo

#pragma once
// The test window: runs a drawn test question by question (mouse answers, countdown, progress
// bars), ends it with the end panel and the grades, records the result of a named user and
// lets the user review the failures. Created once and reused for every test.
//
// The window's code is split by concern: TFormPregunta.cpp (controls and layout),
// TFormPreguntaRunner.cpp (the running test), TFormPreguntaEnd.cpp (end of test and grades),
// TFormPreguntaReview.cpp (the review of the failures), TFormPreguntaLearning.cpp (the rows of
// the learning record).

#include "learning/AnswerRecording.h"
#include "learning/FailedRelearning.h"
#include "learning/LearningStore.h"
#include "practice/AnswerOrder.h"
#include "practice/Scoring.h"
#include "practice/TestPalette.h"
#include "practice/TestWindowOptions.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QColor;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;

namespace vexamo {

class Session;
class TFormNuevaPregunta;
struct TestPlan;

class TFormPregunta : public QDialog {
    Q_OBJECT
  public:
    // The correct answer of a question that was on screen but has no usable key letter.
    static constexpr std::uint8_t kNoKey = 254;
    static constexpr int kExpandedWidth = 672;
    static constexpr int kCollapsedWidth = 519;
    static constexpr int kClientHeight = 566;
    static constexpr int kBarWidth = 270;

    TFormPregunta(Session& session, TFormNuevaPregunta& editor, QWidget* parent = nullptr);
    ~TFormPregunta() override;

    // What the test options hand over before the window opens.
    void SetFontSize(int points); // 8 or 12
    int FontSize() const { return fontSize_; }
    // The clock panel is visible exactly when armed; the countdown starts when the window opens.
    void SetTimeLimit(bool armed, const QString& minutesText);
    // "Repetir preguntas lo menos posible": questions put on screen get their asked flag.
    void SetNoRepeat(bool on) { noRepeat_ = on; }
    // The signed-in user's own options ("Vexamo opciones de test.txt"), read when the window
    // opens: the time adaptation lengthens or lifts the limit, the grade is computed as always.
    const TestWindowOptions& WindowOptions() const { return options_; }
    // The colours in use: the usual ones, or the high-contrast ones of the user's options.
    const TestPalette& Colours() const { return palette_; }
    // The kind of test for the learning record, and the exam type's name (empty for a specific
    // test). In a "Preguntas falladas" test (LearningMode::Failed) a question answered wrong or
    // left blank comes back later until it is answered right; only its first answer counts.
    void SetTestKind(LearningMode mode, const QString& examType);
    LearningMode TestKind() const { return mode_; }
    // The time of the learning record's rows, UTC milliseconds; tests fix it.
    void SetClock(std::function<std::int64_t()> nowMs);
    // The question on screen is shown again after a wrong answer.
    bool RepeatOnScreen() const { return repeatOnScreen_; }
    // "Barajar respuestas": the seed of the answers' orders drawn when the window opens (a
    // random device's, unless a test fixes it). The orders are kept in the plan.
    void SetShuffleSeed(std::function<std::uint64_t()> seed);
    // The test: filled by the assembly, read by the test document.
    TestPlan& Plan() { return *plan_; }
    const TestPlan& Plan() const { return *plan_; }
    int Length() const;

    // The options toggle; its state is kept by the settings file.
    bool OptionsDown() const;
    void SetOptionsDown(bool down);

    // Runner state, read by scoring, the review and the test document.
    int Position() const { return position_; }
    AnswerSheet& Sheet() { return sheet_; }
    const AnswerSheet& Sheet() const { return sheet_; }
    enum class State { Closed, Running, Ended, Reviewing };
    State CurrentState() const { return state_; }
    bool IsRunning() const { return state_ == State::Running; } // a test on screen
    bool ClockRunning() const;
    const TestCounts& Counts() const { return counts_; }

    // Handlers of the window (public so that the main window and tests can drive them).
    void FormShow();
    void PlayClick();
    void PauseClick();
    void RespuestaMouseDown(int answer, Qt::MouseButton button); // answer 0..4
    void RespuestaMouseMove(int answer);
    // Answers are named by the place they are shown at (0 for the row "a)"), which with
    // "Barajar respuestas" need not be their place in the question; the answer sheet, the
    // struck-out bits and the learning record keep the question's own letters.
    // The answer keys of the running test: 1-5 or A-E choose as a left click on that answer,
    // 0 or the space bar leave the question blank as the right button does, the arrows move
    // the keyboard focus over the answers and Enter chooses the focused one. True when the key
    // was one of them.
    bool AnswerKey(int key, Qt::KeyboardModifiers modifiers);
    // The answer that has the keyboard focus, or -1.
    int KeyboardAnswer() const { return keyboardAnswer_; }
    // Striking answers out of the question on screen: Shift+click, or X then the answer's key,
    // strikes an answer out or brings it back. A struck answer is drawn struck through and
    // skipped by the arrows but can still be chosen. Bit i: the question's answer i.
    void ToggleStruckOut(int answer); // answer 0..4
    std::uint8_t StruckOut() const { return struckOut_; }
    // "Indicar seguridad": a chosen answer waits for the student's certainty, given with F1
    // "dudo", F2 "creo", F3 "seguro" or the three buttons, before the test moves on.
    int PendingAnswer() const { return pendingAnswer_; } // shown place; -1 when none waits
    void CertaintyClick(int certainty);                  // 1..3
    std::uint8_t CertaintyAt(int position) const;        // 0 when none was given
    // "Permitir volver atrás": a strip of numbered cells shows every question answered, blank
    // or flagged; Page Up and Page Down or a click on a cell move between questions, and an
    // answer can be changed until Terminar. Answering still moves on to the next question, but
    // the last one stays on screen: the student ends the test with Terminar. Not offered in a
    // "Preguntas falladas" test, whose failed questions come back on their own.
    // An answer waiting for its certainty keeps its question on screen: moving is refused,
    // and the certainty panel says so, until the certainty (or a blank) is given.
    bool GoingBack() const { return goingBack_; }
    void GoToQuestion(int position); // the question at `position` on screen
    void ToggleFlag();               // F or "Marcar": the question on screen
    bool FlaggedAt(int position) const;
    void FormMouseDown(Qt::MouseButton button);
    void FormMouseMove();
    void BotonTerminarClick();
    void VerProgresoClick();
    void BotonOpcionesClick();
    void EndTest();
    bool ComputeGrades();
    void PanelFinTestClick();
    void StartReview();
    void SelectReviewTab(int tab); // 0 "Bien", 1 "Mal", 2 "Nada"
    void ShowReviewedQuestion(int position);
    void ModificarPreguntaClick();
    // Failure navigation: the slider has one place per failure (wrong or blank), in screen order.
    void MoveToFailure(int place);
    void PrimerFalloClick();
    void FalloAnteriorClick();
    void SiguienteFalloClick();
    void UltimoFalloClick();

    // Position lookups: the (k + 1)-th position answered right, wrong, left blank, or failed
    // (wrong or blank); -1 when there is none.
    int NthCorrect(int k) const;
    int NthWrong(int k) const;
    int NthBlank(int k) const;
    int NthFailure(int k) const;

  public Q_SLOTS:
    void TimerTimer(); // one tick of the countdown

  Q_SIGNALS:
    // The export buttons of the running test; the main window hands the test to the documents.
    void ExportRunningTestRequested();
    void PrintRunningTestRequested();
    void SavePdfOfRunningTestRequested();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildEndPanels();
    void BuildReviewPanel();
    void Advance(std::uint8_t answer);
    void ChooseAnswer(int answer); // a valid answer chosen by click or key
    void ShowCertaintyResults();
    // The learning row of the question on screen, given `answer`; once per showing.
    void RecordShowing(std::uint8_t answer);
    void FlushRecording();
    std::int64_t NowMs() const;
    void ShowQuestion(int position);
    void ShuffleAnswersOfTest();          // draws the plan's answer orders, or drops them
    void KeepOrderIfPinned(int position); // after an edit: an answer about the others pins it
    int OriginalAt(int shown) const;      // the question's answer shown at row `shown`
    QString ShownLetterText(std::uint8_t original) const;
    std::uint8_t ReadCorrect(int position); // reads the question's key letter
    int SubjectAt(int position) const;
    int QuestionAt(int position) const;
    QString LetterText(std::uint8_t answer) const;
    void StyleAnswer(int answer, const QColor& background, const QColor& text, bool border);
    void LayOutQuestion();
    void SetAnswerLook(int answer, bool highlighted);
    void ResetAnswerLooks();
    void ApplyOptionsToggle();
    void ApplyPalette(); // paints every control with palette_
    void ApplyFonts();
    void UpdateQuestionLabels();
    void CloseWindow(int result);
    void FormClose();
    void FillReviewLists();
    void ListClick(int tab);
    void ClearReviewedQuestion();
    bool ReviewListKey(int tab, int key); // true when the key was used
    void EnableFailureNavigation();
    int LineHeight() const { return fontSize_ == 8 ? 15 : 23; }
    QString SubjectName(int subject) const;
    int FailurePlaceOf(int position) const;
    void MoveKeyboardFocus(int step);
    void AnnounceTime(int minutes, int seconds);
    QString LeftToDo() const; // going back: what is blank or flagged, for the Terminar question
    // Going back.
    void PutOnScreen(int position);       // shows a question and makes it the one being answered
    void GiveAnswer(std::uint8_t answer); // an answer, or a blank, to the question on screen
    void LeaveQuestion();                 // keeps its time on screen and its struck answers
    void RecordUnansweredShowings();      // at the end: a blank row for each question shown
    void WriteRow(int position, std::uint8_t answer, int answerCount, std::uint8_t struck,
                  double seconds, std::int64_t atMs);
    void BuildQuestionStrip();
    void UpdateQuestionStrip();
    void ShowStripCell(int position); // scrolls the strip so that the cell can be seen
    int ClientHeight() const;

    Session& session_;
    TFormNuevaPregunta& editor_;

    // Hand-over from the test options.
    int fontSize_ = 12;
    QString minutesText_ = QStringLiteral("10");
    bool clockArmed_ = false;
    bool noRepeat_ = false;
    TestWindowOptions options_;
    QPalette systemPalette_;
    TestPalette palette_;
    bool countUp_ = false; // no time limit: the clock shows the time used

    // The test.
    std::unique_ptr<TestPlan> plan_;
    AnswerSheet sheet_;
    State state_ = State::Closed;
    int position_ = -1;
    int highlighted_ = -1;
    int keyboardAnswer_ = -1;
    std::uint8_t struckOut_ = 0;      // the answers struck out on the question on screen
    bool strikeKeyDown_ = false;      // X was pressed: the next answer key strikes out
    int pendingAnswer_ = -1;          // chosen, waiting for its certainty
    std::uint8_t givenCertainty_ = 0; // the certainty of the answer being recorded
    std::array<std::uint8_t, kAnswerSheetSize> certainties_{}; // per position, first showing
    float questionStep_ = 0, questionBar_ = 0;
    bool goingBack_ = false; // "Permitir volver atrás" in this test
    std::array<bool, kAnswerSheetSize> flagged_{};
    std::array<std::uint8_t, kAnswerSheetSize> struckAt_{};     // struck answers, kept per question
    std::array<int, kAnswerSheetSize> answerCountAt_{};         // of each question shown
    std::array<std::int64_t, kAnswerSheetSize> unrecordedMs_{}; // time on screen not yet in a row
    std::array<bool, kAnswerSheetSize> hasRow_{};
    int stripOffset_ = 0; // pixels of the strip scrolled out on the left
    float timeStep_ = 0, timeBar_ = 0;

    // The question on screen.
    QString questionText_;
    std::array<QString, 5> answerTexts_;
    int answerCount_ = 0;
    AnswerOrder shownOrder_; // the order of its answers on screen
    std::function<std::uint64_t()> shuffleSeed_;

    // The learning record: the kind of test, its turns, and the rows of a named user.
    LearningMode mode_ = LearningMode::General;
    std::string examType_; // Windows-1252
    std::function<std::int64_t()> clock_;
    std::optional<RelearningQueue> turns_;
    bool repeatOnScreen_ = false;
    bool recording_ = false;      // a named user with a learning record
    bool showingRecorded_ = true; // the question on screen has its row
    std::int64_t shownAtMs_ = 0;
    RecordingContext context_;
    AnswerRecorder recorder_;
    // The user's rows, read once when the test ends for the end panel's lines: editing the
    // penalty recomputes the grades without reading the record again.
    std::optional<std::vector<AnswerRow>> userRows_;
    const std::vector<AnswerRow>* RowsOfTheUser();

    // Scoring.
    TestCounts counts_;
    bool reviewExpanded_ = false;
    bool reviewOpened_ = false;
    int failurePlace_ = 0;
    bool selectingTab_ = false;
    bool movingSlider_ = false;

    // Controls.
    QTimer* timer_ = nullptr;
    QFrame* shapeProgreso_ = nullptr;
    QFrame* progresoTiempo_ = nullptr;
    QFrame* progresoTest_ = nullptr;
    QLabel* labelTiempo_ = nullptr;
    QLabel* labelTest_ = nullptr;
    QToolButton* testWord_ = nullptr;
    QToolButton* testImpresora_ = nullptr;
    QToolButton* testPdf_ = nullptr;
    QPushButton* botonOpciones_ = nullptr;
    QLabel* labelPregunta_ = nullptr;
    QLabel* labelMateria_ = nullptr;
    QLabel* memoPregunta_ = nullptr;
    std::array<QLabel*, 5> letras_{};
    std::array<QLabel*, 5> respuestas_{};
    std::array<int, 5> rowTop_{};
    std::array<int, 5> rowHeight_{};
    QLabel* footEsc_ = nullptr;
    QLabel* footRight_ = nullptr;
    QLabel* footKeys_ = nullptr;
    QLabel* imagenDecorativa_ = nullptr;
    QFrame* panelProgresar_ = nullptr;
    QFrame* panelReloj_ = nullptr;
    QLabel* reloj_ = nullptr;
    QLabel* labelAdaptacion_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* pause_ = nullptr;
    QCheckBox* verProgreso_ = nullptr;
    QPushButton* botonTerminar_ = nullptr;
    QFrame* panelSeguridad_ = nullptr;
    QLabel* preguntaSeguridad_ = nullptr; // the panel's question, or why the test cannot move
    QLabel* labelSeguridad_ = nullptr;    // the certainty lines of the end panel
    QLabel* seguridadRevision_ = nullptr; // the certainty-based score in the review
    QFrame* panelCeldas_ = nullptr;       // the strip of question cells
    std::vector<QPushButton*> celdas_;
    QPushButton* botonMarcar_ = nullptr;

    QFrame* panelFinTest_ = nullptr;
    QLabel* numPreguntas_ = nullptr;
    QLabel* numAciertos_ = nullptr;
    QLabel* numFallos_ = nullptr;
    QLabel* numBlancos_ = nullptr;
    QLabel* nota1_ = nullptr;
    QLabel* nota2_ = nullptr;
    QLabel* labelRevisarSalir_ = nullptr;
    QFrame* panelFinTest2_ = nullptr;
    QLabel* imagenPerfecto_ = nullptr;
    QFrame* panelRestar_ = nullptr;
    QCheckBox* restar_ = nullptr;
    QLineEdit* numPreguntasRestar_ = nullptr;

    QFrame* panelRevisar_ = nullptr;
    QLabel* nota1b_ = nullptr;
    QLabel* nota2b_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    std::array<QListWidget*, 3> listas_{};
    QLabel* textoNumFallo_ = nullptr;
    QSlider* trackBar_ = nullptr;
    QToolButton* primerFallo_ = nullptr;
    QToolButton* falloAnterior_ = nullptr;
    QToolButton* siguienteFallo_ = nullptr;
    QToolButton* ultimoFallo_ = nullptr;
    QLabel* respuestaMal_ = nullptr;
    QLabel* respuestaBien_ = nullptr;
    QPushButton* modificarPregunta_ = nullptr;
};

} // namespace vexamo

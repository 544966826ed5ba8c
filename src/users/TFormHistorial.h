#pragma once
// The history window: replays a user's stored test results as two animated charts (correct
// and wrong percentages; the mark over 100) with a running average. Two uses, set up by the
// main window before it shows the window: a named user's own history ("Historial de ..."),
// and the administrator's "Gestionar usuarios", which adds the user list and the operations
// on the selected user. Created once and reused: the penalty and the two scroll bars keep
// their settings from one opening to the next.
//
// Split by concern: TFormHistorial.cpp (controls, layout, keys, showing, printing),
// TFormHistorialPlayback.cpp (restart, the timer's ticks, speed, pause, divisions, penalty),
// TFormHistorialUsers.cpp (the user management operations).

#include "users/HistoryFigures.h"

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTimer;
class QToolButton;

namespace vexamo {

class Dialogs;
class GradientBar;
class Session;
class TArchivoVexamousers;
class TFormPerfilUsuario;
class TFormPuntosDebiles;
class TrendChart;

class TFormHistorial : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kManagementWidth = 767;
    static constexpr int kOwnHistoryWidth = 582;
    static constexpr int kLeftPanelWidth = 177;
    static constexpr int kClientHeight = 520;
    static constexpr int kFirstInterval = 200; // ms, until the speed bar is moved
    static constexpr int kMinSpeed = 5;        // pauses
    static constexpr int kMaxSpeed = 50;
    static constexpr int kStartSpeed = 30;
    static constexpr int kMinDivisions = 5;
    static constexpr int kMaxDivisions = 40;
    static constexpr int kStartDivisions = 20;
    static constexpr int kStartPenaltyDivisor = 3;

    TFormHistorial(TArchivoVexamousers& users, Dialogs& dialogs, TFormPerfilUsuario& perfil,
                   QWidget* parent = nullptr);
    ~TFormHistorial() override;

    // The session whose learning record follows the user operations: clearing a history or
    // deleting users deletes their answers, a renamed user keeps them. None: only the users
    // file changes.
    void SetSession(Session* session) { session_ = session; }

    // Set-up before showing. Both read the user names with ListUsers; false (after an error
    // box) when the users file could not be read.
    bool PrepareManagement();
    // The own history of `userName`, found by exact name; when it is gone the window stays idle.
    bool PrepareOwnHistory(const QString& userName);

    // Handlers (public so that the main window and tests can drive them).
    void FormShow();
    void Restart();
    void BotonReproductorPausaToggle(bool pressed);
    void ScrollBarVelocidadChange(int position);
    void ScrollBarDivisionesChange(int divisions);
    void Imprimir();
    void BotonCambiarPerfilUsuarioClick();
    void BotonBorrarHistorialClick();
    void BotonEliminarUsuarioClick();
    void BotonEliminarTodosClick();
    // "Puntos débiles...": the weak points of the user whose history is shown. The button
    // shows only once the window to open is given.
    void SetPuntosDebiles(TFormPuntosDebiles* form);
    void BotonPuntosDebilesClick();

    // State the tests read.
    QTimer* Timer() const { return timer_; }
    int TickInterval() const { return tickInterval_; }
    int PenaltyDivisor() const { return penaltyDivisor_; }
    const HistoryReplay& Replay() const { return replay_; }
    TrendChart& Respuestas() const { return respuestas_; }
    TrendChart& Notas() const { return notas_; }
    GradientBar& Media() const { return media_; }

    // Where an image of `image` size goes on a page: as large as fits with its proportions
    // kept, centred across the page and at its top.
    static QRect FitToPage(QSize image, const QRect& page);

  public Q_SLOTS:
    void TimerHistorialTimer(); // one tick of the animation

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BuildLeftPanel();
    QLayout* BuildRightPart();
    QWidget* BuildPenaltyRow();
    void PlacePenaltyField();
    void Prepare(std::vector<std::string> names, int initialRow, int leftWidth,
                 const QString& caption);
    bool HandleKey(QKeyEvent* event);
    int CurrentRow() const;
    void ShowIdle();
    void UpdateOperations();
    void SetPausePressed(bool pressed);
    void PenaltyValueChanged(int divisor);
    // Once the field is left, it shows the divisor the marks use instead of a number typed
    // half-way ("0", empty).
    void ShowDivisorInUse();
    // List and selection after the names changed; the row is clamped to the list.
    void FillList(int row);
    bool AskDestructive(const QString& text);
    // Applies a user operation to the learning record, when there is one; a failure is told
    // after the operation's own message.
    template <class Change> void FollowInLearning(Change&& change, const QString& what);
    void ShowLearningError();

    TArchivoVexamousers& users_;
    Dialogs& dialogs_;
    TFormPerfilUsuario& perfil_;
    Session* session_ = nullptr;
    QString learningError_; // from the last operation, shown after its own message

    std::vector<std::string> names_; // as the list shows them, Windows-1252
    int initialRow_ = -1;
    int leftWidth_ = 0;
    HistoryReplay replay_;
    int tickInterval_ = kFirstInterval;         // set only by the speed bar
    int penaltyDivisor_ = kStartPenaltyDivisor; // the last valid value of the penalty field

    QTimer* timer_ = nullptr;
    QWidget* panelIzquierda_ = nullptr;
    QListWidget* listaUsuarios_ = nullptr;
    QWidget* panelOperacionesUsuario_ = nullptr;
    QPushButton* botonCambiarPerfilUsuario_ = nullptr;
    QPushButton* botonBorrarHistorial_ = nullptr;
    QPushButton* botonEliminarUsuario_ = nullptr;
    QPushButton* botonEliminarTodos_ = nullptr;
    QPushButton* botonOk_ = nullptr;
    TrendChart& respuestas_;
    TrendChart& notas_;
    GradientBar& media_;
    QToolButton* botonImprimir_ = nullptr;
    QPushButton* botonReproductorPausa_ = nullptr;
    QScrollBar* scrollBarVelocidad_ = nullptr;
    QScrollBar* scrollBarDivisiones_ = nullptr;
    QPushButton* botonRepetir_ = nullptr;
    QPushButton* botonPuntosDebiles_ = nullptr;
    TFormPuntosDebiles* puntosDebiles_ = nullptr;
    QLabel* labelMedia_ = nullptr;
    QLabel* labelNumTests_ = nullptr;
    QCheckBox* restar_ = nullptr;
    QSpinBox* numPreguntasRestar_ = nullptr;
};

} // namespace vexamo

#pragma once
// The "Puntos débiles" window: for one user and the chosen exam type, every subject with the
// answers given, the share right and its 95 % interval, the last 30 days against the time
// before and the points the exam is expected to cost in it, ranked; the same as a bar chart;
// the 20 questions failed most with their statements; "Exportar respuestas..." (every row of
// the user as CSV); and a button that asks for a test of exactly those questions. Opened from
// the history window for the user whose history it shows, and for the user selected in
// "Gestionar usuarios". Created once and reused.

#include "learning/WeakPoints.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace vexamo {

class Session;
class WeakPointsChart;

class TFormPuntosDebiles : public QDialog {
    Q_OBJECT
  public:
    explicit TFormPuntosDebiles(Session& session, QWidget* parent = nullptr);
    ~TFormPuntosDebiles() override;

    // The user whose answers the window shows: the exact name the users file holds
    // (Windows-1252).
    void PrepareUser(const std::string& user);
    const std::string& User() const { return user_; }
    // Milliseconds since 1970 (UTC) for "the last 30 days"; the system clock unless a test
    // sets one.
    void SetClock(std::function<std::int64_t()> nowMs);

    // Handlers (public so that tests can drive them).
    void FormShow();
    // Reads the rows again and fills the table, the chart and the list for the exam type chosen.
    void Refresh();
    void BotonExportarRespuestasClick();
    void BotonTestFalladasClick();

    // What the window shows, for tests.
    const WeakPointsReport& Report() const { return report_; }
    const std::vector<FoundQuestion>& Found() const { return found_; }
    QString Message() const; // empty while the figures are shown
    WeakPointsChart& Chart() const { return *chart_; }

  Q_SIGNALS:
    // "Hacer test con estas preguntas": the keys of the questions failed most that are still in
    // the bank, failed most first. The button shows only while someone listens.
    void TestOfMostFailedRequested(const QStringList& keys);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FillExamList();
    void ShowMessage(const QString& text);
    void FillTable();
    void FillChart();
    void FillFailedList();
    QStringList FoundKeys() const;

    Session& session_;
    std::string user_;
    std::function<std::int64_t()> nowMs_;
    WeakPointsReport report_;
    std::vector<FoundQuestion> found_;

    QLabel* labelUsuario_ = nullptr;
    QComboBox* comboExamenes_ = nullptr;
    QStackedWidget* paginas_ = nullptr;
    QLabel* labelMensaje_ = nullptr;
    QTableWidget* tablaMaterias_ = nullptr;
    WeakPointsChart* chart_ = nullptr;
    QTableWidget* listaFalladas_ = nullptr;
    QPushButton* botonExportarRespuestas_ = nullptr;
    QPushButton* botonTestFalladas_ = nullptr;
    QPushButton* botonCerrar_ = nullptr;
};

} // namespace vexamo

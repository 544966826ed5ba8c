#pragma once
// The merge window: adds the questions of a .mtr file that a subject lacks, showing its
// progress, and can be stopped ("Detener", the close box or Esc). The merge runs in timer
// slices, so the window answers between them. Created once and reused.
//
// Use:   if (form.Prepare(catalogue, subject, path)) dialogs.Exec(&form); ... form.Added()

#include <QDialog>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vexamo {

class Catalogue;
class Dialogs;
class SubjectMerge;

class TFormActualizarMateria : public QDialog {
    Q_OBJECT
  public:
    // Incoming questions dealt with per timer tick.
    static constexpr std::uint32_t kSlice = 500;

    TFormActualizarMateria(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFormActualizarMateria() override;

    // Reads and checks the file and the subject, sets the window up and arms the timer.
    // False after an error box when either is refused: nothing was written.
    bool Prepare(Catalogue& catalogue, int subject, const std::filesystem::path& mtr);
    std::uint32_t Added() const;
    bool Finished() const { return finished_; }

    // Handlers, public so that tests can drive the window.
    void TimerTimer();
    void BotonDetenerClick();
    QTimer* Timer() const { return timer_; }

    void reject() override; // the close box and Esc: as "Detener"

  private:
    void ShowProgress();
    void End(int result);

    Dialogs& dialogs_;
    std::unique_ptr<SubjectMerge> merge_;
    QString subjectName_;
    bool finished_ = true;
    bool busyCursor_ = false;

    QLabel* label1_ = nullptr;
    QLabel* labelNumPreg_ = nullptr;
    QLabel* labelTotalPreg_ = nullptr;
    QLabel* labelNumPregNuevas_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* botonDetener_ = nullptr;
    QPushButton* botonOk_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace vexamo

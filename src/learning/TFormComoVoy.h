#pragma once
// "¿Cómo voy?": the forecast of a real exam of the chosen type from the user's answers to
// questions seen for the first time (the median mark, its 80 % interval and the chance of
// reaching the pass mark), how the past forecasts fared against the user's general tests, the
// forecast week by week, and when to guess: the value of a guess under the exam's penalty and
// the exact chance of passing for each way of answering the doubtful questions.

#include "learning/LearningStore.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace vexamo {

class ForecastChart;
class Session;

class TFormComoVoy : public QDialog {
    Q_OBJECT
  public:
    explicit TFormComoVoy(Session& session, QWidget* parent = nullptr);

    // Reads the exam types and the user's answers, then shows the forecast of `examType`
    // as it stands at `nowMs`.
    void Prepare(const QString& userName, int examType, std::int64_t nowMs);
    // Recomputes from the controls.
    void Refresh();
    void RefreshGuessing();

    QComboBox& ExamTypes() const { return *examTypes_; }
    QSpinBox& Divisor() const { return *divisor_; }
    QDoubleSpinBox& PassMark() const { return *passMark_; }
    QLabel& Summary() const { return *summary_; }
    QLabel& Check() const { return *check_; }
    ForecastChart& Chart() const { return *chart_; }
    QTableWidget& GuessTable() const { return *guessTable_; }
    QComboBox& Answers() const { return *answers_; }
    QSpinBox& Sure() const { return *sure_; }
    // Doubtful questions with 0, 1, 2 or 3 answers ruled out.
    QSpinBox& Doubtful(int ruledOut) const {
        return *doubtful_[static_cast<std::size_t>(ruledOut)];
    }
    QLabel& Choices() const { return *choices_; }

  private:
    int ExamQuestions() const;

    Session& session_;
    std::vector<AnswerRow> rows_;
    bool haveRecord_ = false;
    std::int64_t nowMs_ = 0;

    QComboBox* examTypes_ = nullptr;
    QSpinBox* divisor_ = nullptr;
    QDoubleSpinBox* passMark_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* check_ = nullptr;
    ForecastChart* chart_ = nullptr;
    QTableWidget* guessTable_ = nullptr;
    QComboBox* answers_ = nullptr;
    QSpinBox* sure_ = nullptr;
    std::vector<QSpinBox*> doubtful_;
    QLabel* choices_ = nullptr;
};

} // namespace vexamo

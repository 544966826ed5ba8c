// How good the study coach's predictions are, on simulated students whose memory does not
// follow the coach's model: power-law forgetting with its own shape, a difficulty per question,
// an ability per student and per subject, lucky guesses at 1/k and a few blanks. One student in
// three tells how sure each answer is (sure when known, unsure when guessed), so the memory model
// also gets Hard and Easy grades.
//
// 200 students practise daily for 60 days on a bank of 2,000 questions in 10 subjects. The
// simulation runs day by day with every student side by side, each answer a little after the one
// before it, so that a prediction uses only answers given before it, by this student or anybody
// else. Every answer of the last 30 % of the days is predicted by the coach (AnswerChance: the
// question's ease from every student's first answers so far, the student's share right on
// first-seen questions of its subject and, for a question seen before, the memory model's recall,
// reviews and last result, with weights fitted each day on the student's earlier answers) and by
// the baseline (the student's share right so far). Then 1,000 exams of 100 unseen questions are
// forecast from first-seen answers and sat. Last, the time to rebuild every memory state of a
// user with 100,000 answers from the store, against reading those rows once.

#include "BenchSupport.h"
#include "learning/AnswerChance.h"
#include "learning/ExamForecast.h"
#include "learning/Fsrs.h"
#include "learning/SqliteStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vexamo;

constexpr int kStudents = 200;
constexpr int kDays = 60;
constexpr int kQuestions = 2000;
constexpr int kSubjects = 10;
constexpr int kNewPerDay = 20;
constexpr int kReviewsPerDay = 20;
constexpr int kPredictFromDay = 42; // the last 30 % of the days
constexpr int kDivisor = 3;
constexpr std::int64_t kDayMs = 86'400'000;

double Logistic(double x) {
    return 1.0 / (1.0 + std::exp(-x));
}

struct Question {
    double difficulty;
    int subject;
    int answers;
};

struct Student {
    double ability;
    std::array<double, kSubjects> subjectSkill;
};

struct Answered {
    char chosen;
    bool recalled;
};

// What the simulated student really remembers of a question.
struct TrueMemory {
    bool seen = false;
    double halfLife = 0; // days: the scale of the power-law curve
    std::int64_t lastMs = 0;
};

class World {
  public:
    World() : rng_(20261213) {
        std::normal_distribution<double> normal;
        for (int q = 0; q < kQuestions; ++q)
            questions_.push_back({1.2 * normal(rng_), q % kSubjects,
                                  std::uniform_real_distribution<>(0, 1)(rng_) < 0.8 ? 4 : 5});
        for (int s = 0; s < kStudents; ++s) {
            Student st{0.8 * normal(rng_), {}};
            for (double& skill : st.subjectSkill)
                skill = 0.5 * normal(rng_);
            students_.push_back(st);
        }
    }

    const Question& QuestionAt(int q) const { return questions_[static_cast<std::size_t>(q)]; }
    const Student& StudentAt(int s) const { return students_[static_cast<std::size_t>(s)]; }
    std::mt19937_64& Rng() { return rng_; }

    // The chance the student knows a question never studied.
    double KnowsUnseen(int s, int q) const {
        const Student& st = StudentAt(s);
        const Question& qu = QuestionAt(q);
        return Logistic(st.ability + st.subjectSkill[static_cast<std::size_t>(qu.subject)] -
                        qu.difficulty - 0.3);
    }
    double TrueRecall(const TrueMemory& m, std::int64_t nowMs) const {
        const double t = static_cast<double>(nowMs - m.lastMs) / kDayMs;
        return std::pow(1.0 + t / m.halfLife, -0.3);
    }

    // One answer: the letter chosen (or blank), whether it was known, and the memory after the
    // feedback.
    Answered Answer(int s, int q, TrueMemory& m, std::int64_t nowMs) {
        const Question& qu = QuestionAt(q);
        const double recall = m.seen ? TrueRecall(m, nowMs) : KnowsUnseen(s, q);
        std::uniform_real_distribution<> u(0, 1);
        const bool recalled = u(rng_) < recall;
        char chosen;
        if (recalled)
            chosen = 'A';
        else if (u(rng_) < 0.2)
            chosen = kBlankAnswer;
        else
            chosen = static_cast<char>('A' + static_cast<int>(u(rng_) * qu.answers));
        const Student& st = StudentAt(s);
        const double base = std::exp(
            st.ability + st.subjectSkill[static_cast<std::size_t>(qu.subject)] - qu.difficulty);
        if (!m.seen)
            m.halfLife = recalled ? 5.0 * base : 1.5 * base;
        else if (recalled)
            m.halfLife *= 2.0 + 4.0 * (1.0 - recall);
        else
            m.halfLife = std::max(m.halfLife * 0.5, 0.3 * base);
        m.seen = true;
        m.lastMs = nowMs;
        return {chosen, recalled};
    }

  private:
    std::mt19937_64 rng_;
    std::vector<Question> questions_;
    std::vector<Student> students_;
};

struct Prediction {
    double p;
    bool right;
};

struct Scores {
    double logLoss = 0;
    double rmseBins = 0;
    double auc = 0;
};

Scores Score(std::vector<Prediction> predictions) {
    Scores s;
    if (predictions.empty())
        return s;
    for (const Prediction& pr : predictions) {
        const double p = std::clamp(pr.p, 1e-6, 1 - 1e-6);
        s.logLoss -= pr.right ? std::log(p) : std::log1p(-p);
    }
    s.logLoss /= static_cast<double>(predictions.size());
    // Calibration over 20 bins of the predicted probability, weighted by their answers.
    std::array<double, 20> sumP{}, sumY{}, count{};
    for (const Prediction& pr : predictions) {
        const auto bin = static_cast<std::size_t>(std::min(19.0, std::floor(pr.p * 20)));
        sumP[bin] += pr.p;
        sumY[bin] += pr.right ? 1 : 0;
        count[bin] += 1;
    }
    double squares = 0, total = 0;
    for (std::size_t b = 0; b < 20; ++b) {
        if (count[b] == 0)
            continue;
        const double gap = (sumP[b] - sumY[b]) / count[b];
        squares += count[b] * gap * gap;
        total += count[b];
    }
    s.rmseBins = std::sqrt(squares / total);
    // AUC: the chance a right answer was given a higher prediction than a wrong one (ties half).
    std::sort(predictions.begin(), predictions.end(),
              [](const Prediction& a, const Prediction& b) { return a.p < b.p; });
    double rankSumRight = 0, rights = 0;
    for (std::size_t i = 0; i < predictions.size();) {
        std::size_t j = i;
        while (j < predictions.size() && predictions[j].p == predictions[i].p)
            ++j;
        const double rank = (static_cast<double>(i) + static_cast<double>(j) + 1) / 2.0;
        for (std::size_t k = i; k < j; ++k)
            if (predictions[k].right) {
                rankSumRight += rank;
                rights += 1;
            }
        i = j;
    }
    const double wrongs = static_cast<double>(predictions.size()) - rights;
    if (rights > 0 && wrongs > 0)
        s.auc = (rankSumRight - rights * (rights + 1) / 2) / (rights * wrongs);
    return s;
}

struct ForecastFigures {
    int exams = 0;
    int inside = 0;
    double absoluteError = 0;      // net points per 100 questions, summed
    double oracleError = 0;        // of the student's true expected net: the exam's own luck
    double subjectOracleError = 0; // of the median from the true chances per subject
};

struct Simulation {
    Scores coach;
    Scores baseline;
    ForecastFigures forecast;
    long long answers = 0;
};

// What the simulation keeps of one student.
struct StudentRun {
    std::string name;
    std::vector<TrueMemory> truth;
    std::vector<int> order; // the questions in the order the student meets them
    std::size_t nextNew = 0;
    std::vector<int> seen;
    int rightSoFar = 0, answeredSoFar = 0, firstSeen = 0;
    std::map<std::string, AnswerTally> tallies; // first-seen answers by subject
    std::vector<AnswerSample> past;             // every earlier answer with its context then
    AnswerChanceModel model;
    std::vector<int> today;
};

Simulation Simulate() {
    World world;
    Simulation sim;
    std::vector<Prediction> coach, baseline;
    AnswerChanceTracker tracker; // every student's rows, in time order
    std::vector<StudentRun> runs(kStudents);
    for (int s = 0; s < kStudents; ++s) {
        StudentRun& run = runs[static_cast<std::size_t>(s)];
        run.name = "s" + std::to_string(s);
        run.truth.resize(kQuestions);
        run.order.resize(kQuestions);
        for (int q = 0; q < kQuestions; ++q)
            run.order[static_cast<std::size_t>(q)] = q;
        std::shuffle(run.order.begin(), run.order.end(), world.Rng());
    }
    constexpr int kExamDays[] = {21, 30, 40, 50, 60};
    for (int day = 0; day < kDays; ++day) {
        for (int s = 0; s < kStudents; ++s) {
            StudentRun& run = runs[static_cast<std::size_t>(s)];
            for (int examDay : kExamDays) {
                if (examDay != day + 1 || run.firstSeen < 400)
                    continue;
                // An exam of 10 unseen questions per subject, forecast from first-seen answers.
                std::vector<SubjectDraw> exam;
                for (int j = 0; j < kSubjects; ++j)
                    exam.push_back({std::to_string(j), 10});
                const ExamForecast f(exam, kDivisor, run.tallies);
                std::array<int, kSubjects> drawn{};
                double net = 0;
                double expected = 0; // what the simulation knows the student would score on average
                const std::int64_t at = (day + 1) * kDayMs - 1000;
                for (std::size_t k = run.nextNew; k < run.order.size(); ++k) {
                    const int q = run.order[k];
                    const int subject = world.QuestionAt(q).subject;
                    if (drawn[static_cast<std::size_t>(subject)] == 10)
                        continue;
                    ++drawn[static_cast<std::size_t>(subject)];
                    const double knows = world.KnowsUnseen(s, q);
                    const double lucky = 1.0 / world.QuestionAt(q).answers;
                    expected += knows + (1 - knows) * 0.8 * (lucky - (1 - lucky) / kDivisor);
                    TrueMemory unseen; // the exam does not teach
                    const char c = world.Answer(s, q, unseen, at).chosen;
                    net += c == 'A' ? 1.0 : c == kBlankAnswer ? 0.0 : -1.0 / kDivisor;
                }
                // The same forecast from the student's true chances of a right, wrong and blank
                // answer in each subject (over the subject's questions, weighed so heavily that
                // the posterior is those chances): the best a forecast can do without knowing
                // which questions the exam draws.
                std::map<std::string, AnswerTally> trueShares;
                for (int q = 0; q < kQuestions; ++q) {
                    const double knows = world.KnowsUnseen(s, q);
                    const double lucky = 1.0 / world.QuestionAt(q).answers;
                    AnswerTally& t = trueShares[std::to_string(world.QuestionAt(q).subject)];
                    t.right +=
                        static_cast<int>(std::lround(1e5 * (knows + (1 - knows) * 0.8 * lucky)));
                    t.wrong += static_cast<int>(std::lround(1e5 * (1 - knows) * 0.8 * (1 - lucky)));
                    t.blank += static_cast<int>(std::lround(1e5 * (1 - knows) * 0.2));
                }
                sim.forecast.subjectOracleError +=
                    std::abs(ExamForecast(exam, kDivisor, trueShares).Median() * 10 - net);
                const double median = f.Median() * 10; // over 10 → net points per 100
                ++sim.forecast.exams;
                const double mark = net / 10.0;
                if (mark >= f.Low() - 1e-9 && mark <= f.High() + 1e-9)
                    ++sim.forecast.inside;
                sim.forecast.absoluteError += std::abs(median - net);
                sim.forecast.oracleError += std::abs(expected - net);
            }
            // The weights are fitted again each day on every answer before it.
            if (day >= kPredictFromDay)
                run.model = AnswerChanceModel::Fit(run.past, &run.model);
            run.today.clear();
            for (int i = 0; i < kNewPerDay && run.nextNew < run.order.size(); ++i)
                run.today.push_back(run.order[run.nextNew++]);
            for (int i = 0; i < kReviewsPerDay && !run.seen.empty(); ++i)
                run.today.push_back(run.seen[std::uniform_int_distribution<std::size_t>(
                    0, run.seen.size() - 1)(world.Rng())]);
            std::shuffle(run.today.begin(), run.today.end(), world.Rng());
        }
        // The students answer side by side, each answer a little after the one before it, so
        // every prediction sees only the answers given before it, by anybody.
        std::size_t longest = 0;
        for (const StudentRun& run : runs)
            longest = std::max(longest, run.today.size());
        for (std::size_t i = 0; i < longest; ++i) {
            for (int s = 0; s < kStudents; ++s) {
                StudentRun& run = runs[static_cast<std::size_t>(s)];
                if (i >= run.today.size())
                    continue;
                const int q = run.today[i];
                const Question& qu = world.QuestionAt(q);
                const std::int64_t at =
                    day * kDayMs + 8 * 3'600'000 + static_cast<std::int64_t>(i) * 30'000 + s * 100;
                const std::string key = std::to_string(q);
                const std::string subject = std::to_string(qu.subject);
                TrueMemory& m = run.truth[static_cast<std::size_t>(q)];
                const bool wasSeen = m.seen;
                const AnswerContext context =
                    tracker.ContextOf(run.name, key, subject, qu.answers, 0, at);
                const Answered answered = world.Answer(s, q, m, at);
                const char chosen = answered.chosen;
                const bool right = chosen == 'A';
                if (day >= kPredictFromDay) {
                    coach.push_back({run.model.Chance(context), right});
                    baseline.push_back({(run.rightSoFar + 1.0) / (run.answeredSoFar + 2.0), right});
                }
                run.past.push_back({context, right});
                AnswerRow row;
                row.user = run.name;
                row.questionKey = key;
                row.subject = subject;
                row.answerCount = qu.answers;
                row.right = 'A';
                row.chosen = chosen;
                row.answeredAtMs = at;
                row.mode = LearningMode::General;
                // One student in three tells how sure each answer is: sure when the answer was
                // known, unsure when it was a guess.
                if (s % 3 == 0 && chosen != kBlankAnswer)
                    row.certainty = answered.recalled ? 3 : 1;
                tracker.Add(row);
                if (!wasSeen) {
                    AnswerTally& t = run.tallies[subject];
                    (chosen == kBlankAnswer ? t.blank : right ? t.right : t.wrong) += 1;
                    run.seen.push_back(q);
                    ++run.firstSeen;
                }
                ++run.answeredSoFar;
                run.rightSoFar += right ? 1 : 0;
                ++sim.answers;
            }
        }
    }
    sim.coach = Score(coach);
    sim.baseline = Score(baseline);
    return sim;
}

// --- Rebuilding every memory state of a user with 100,000 answers ----------------------------

constexpr int kRebuildAnswers = 100'000;
std::unique_ptr<LearningStore> gStore;

void BM_RebuildMemoryStates(benchmark::State& state) {
    RowQuery query;
    query.user = "Ana";
    std::size_t questions = 0;
    for (auto _ : state) {
        std::vector<AnswerRow> rows;
        gStore->Rows(query, rows);
        const auto states = RebuildMemory(rows);
        questions = states.size();
        benchmark::DoNotOptimize(questions);
    }
    state.counters["questions"] = static_cast<double>(questions);
}

void BM_ReadRowsOnce(benchmark::State& state) {
    RowQuery query;
    query.user = "Ana";
    for (auto _ : state) {
        std::vector<AnswerRow> rows;
        gStore->Rows(query, rows);
        benchmark::DoNotOptimize(rows.data());
    }
}

BENCHMARK(BM_RebuildMemoryStates)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadRowsOnce)->Unit(benchmark::kMillisecond)->MinTime(2.0);

bool FillStore(const std::filesystem::path& folder) {
    auto opened = OpenSqliteStore(folder / "aprendizaje.sqlite");
    if (opened.status != StoreOpenStatus::Ok) {
        std::fprintf(stderr, "%s\n", opened.message.c_str());
        return false;
    }
    gStore = std::move(opened.store);
    std::mt19937_64 rng(7);
    std::vector<AnswerRow> batch;
    for (int i = 0; i < kRebuildAnswers; ++i) {
        AnswerRow row;
        row.id = NewUuid();
        row.user = "Ana";
        const int q = static_cast<int>(rng() % 20'000);
        row.questionKey = std::string(54, '0') + std::to_string(1'000'000'000 + q);
        row.subject = "Materia " + std::to_string(q % 128);
        row.examType = "Auxiliar";
        row.testId = "test-" + std::to_string(i / 50);
        row.position = i % 50;
        row.right = 'A';
        row.chosen = rng() % 3 ? 'A' : 'B';
        row.answeredAtMs = 1'700'000'000'000LL + static_cast<std::int64_t>(i) * 60'000;
        batch.push_back(row);
        if (batch.size() == 5000) {
            if (!gStore->Record(batch))
                return false;
            batch.clear();
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const Simulation sim = Simulate();
    const vexamo::bench::ScratchFolder folder("vexamo-bench-coach");
    if (!folder.ok() || !FillStore(folder.Path()))
        return 1;
    vexamo::bench::FigureCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("Simulated: %d students, %d days, %d questions, %lld answers; predicted: the "
                "last %d days\n",
                kStudents, kDays, kQuestions, sim.answers, kDays - kPredictFromDay);
    std::printf("%-22s %10s %10s\n", "", "coach", "baseline");
    std::printf("%-22s %10.4f %10.4f\n", "log loss", sim.coach.logLoss, sim.baseline.logLoss);
    std::printf("%-22s %10.4f %10.4f\n", "RMSE (20 bins)", sim.coach.rmseBins,
                sim.baseline.rmseBins);
    std::printf("%-22s %10.4f %10.4f\n", "AUC", sim.coach.auc, sim.baseline.auc);
    std::printf("Log loss of the coach against the baseline's: %.4f vs %.4f; ratio %.3f (goal <= "
                "0.90)\n",
                sim.coach.logLoss, sim.baseline.logLoss, sim.coach.logLoss / sim.baseline.logLoss);
    std::printf("goal: calibration RMSE over 20 bins %.4f (goal <= 0.05)\n", sim.coach.rmseBins);
    const auto& fc = sim.forecast;
    if (fc.exams > 0) {
        std::printf("goal: %d exams of 100 questions forecast after at least 400 first-seen "
                    "answers: %.1f %% inside the 80 %% interval (goal 75-85 %%)\n",
                    fc.exams, 100.0 * fc.inside / fc.exams);
        std::printf("goal: mean absolute error of the median %.2f net points per 100 questions "
                    "(goal <= 5); a forecast knowing each student's true chances: %.2f\n",
                    fc.absoluteError / fc.exams, fc.oracleError / fc.exams);
        std::printf("Knowing the student's true chances per subject but not the exam's questions "
                    "(the least error of any forecast that cannot know them): %.2f\n",
                    fc.subjectOracleError / fc.exams);
    }
    const double rebuild = collector.Seconds("BM_RebuildMemoryStates");
    const double read = collector.Seconds("BM_ReadRowsOnce");
    if (rebuild > 0 && read > 0)
        std::printf("Every memory state of a user with %d answers rebuilt from the store: %.1f ms; "
                    "reading those rows once: %.1f ms; ratio %.2f (goal <= 2)\n",
                    kRebuildAnswers, rebuild * 1e3, read * 1e3, rebuild / read);
    benchmark::Shutdown();
    return 0;
}

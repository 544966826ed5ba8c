/*
 * Draws a review test and keeps per-user review settings. DrawReviewTest reads the user's rows and
 * takes due questions lowest recall first, finding each in its subject through a QuestionFinder
 * built only when needed. It then fills what the limit leaves with never-seen questions shared out
 * over the subjects, and hands everything to PlanOfDrawn. ReadReviewSettings and
 * WriteReviewSettings keep a tab-separated file of user, retention in hundredths and new questions
 * per day, clamping the values in both directions.
 */
#include "learning/ReviewTest.h"

#include "learning/SubjectKeys.h"
#include "platform/Files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace vexamo {

ReviewDrawResult DrawReviewTest(LearningStore& store, const ReviewTestOptions& options,
                                RandomSource& random, TestPlan& plan) {
    ReviewDrawResult result;
    // Every row of the user: a question seen in any subject is not new, and the new questions
    // of today count whatever their subject.
    std::vector<AnswerRow> rows;
    // On failure the store's own error text is returned with StoreFailed and nothing is drawn.
    if (!store.Rows(RowQuery{options.user, {}, INT64_MIN}, rows)) {
        result.status = ReviewDrawStatus::StoreFailed;
        result.error = store.ErrorText();
        return result;
    }
    std::unordered_map<std::string, std::size_t> placeOf; // name -> place in options.subjects
    std::set<std::string> names;
    // A name listed twice keeps only its first place; the later copy gets no exam share below.
    for (std::size_t i = 0; i < options.subjects.size(); ++i)
        if (placeOf.try_emplace(options.subjects[i].name, i).second)
            names.insert(options.subjects[i].name);

    const double retention = ClampRetention(options.retention);
    // With no subject names nothing is due, but the rows still count towards newLeft.
    const std::vector<DueQuestion> due = names.empty()
                                             ? std::vector<DueQuestion>()
                                             : DueQuestions(rows, names, options.nowMs, retention);
    result.due = static_cast<int>(due.size());
    result.newLeft = NewQuestionsLeftToday(rows, options.nowMs, std::max(options.newPerDay, 0));
    // A limit of zero or less means the largest test allowed.
    const int limit =
        options.limit > 0 ? std::min(options.limit, kMaxTestQuestions) : kMaxTestQuestions;

    std::unordered_map<std::string, std::int32_t> lastNumber;
    std::unordered_set<std::string> seen;
    for (const AnswerRow& row : rows) {
        // Rows are read in order, so each key ends up with the question number of its latest row.
        lastNumber[row.questionKey] = row.questionNumber;
        seen.insert(row.questionKey);
    }
    std::vector<std::optional<QuestionFinder>> indexes(options.subjects.size());
    // Finders are built only for subjects that are actually used, then kept for KeepComputedKeys.
    const auto indexOf = [&](std::size_t place) -> QuestionFinder& {
        if (!indexes[place])
            indexes[place].emplace(&store, options.subjects[place].name,
                                   options.subjects[place].paths);
        return *indexes[place];
    };

    std::vector<PlacedSlot> drawn;
    for (const DueQuestion& d : due) {
        if (static_cast<int>(drawn.size()) >= limit)
            break;
        // at() cannot throw here, because DueQuestions returns only subjects in `names`, and each
        // of those has a place.
        const std::size_t place = placeOf.at(d.subject);
        const std::optional<std::uint32_t> n = indexOf(place).Find(d.key, lastNumber[d.key]);
        if (!n)
            continue; // no longer in its subject
        const TestSlot slot{options.subjects[place].subject, static_cast<std::int32_t>(*n)};
        // Two keys can resolve to the same slot; only the first one is kept.
        const bool twice = std::any_of(drawn.begin(), drawn.end(), [&](const PlacedSlot& x) {
            return x.slot.subjectNumber == slot.subjectNumber &&
                   x.slot.questionNumber == slot.questionNumber;
        });
        if (!twice)
            drawn.push_back({place, slot});
    }
    // This can be below result.due when questions are gone or collide, or when the limit is
    // reached.
    result.dueDrawn = static_cast<int>(drawn.size());

    // New questions: each subject's share of what is left, at random among those never seen;
    // what a subject cannot fill goes to the next ones that still have unseen questions.
    const int newWanted = std::min(result.newLeft, limit - result.dueDrawn);
    if (newWanted > 0) {
        std::vector<SubjectDraw> exam;
        for (const ReviewSubject& s : options.subjects)
            exam.push_back({s.name, placeOf.at(s.name) == exam.size() ? s.examQuestions : 0});
        std::vector<int> shares = ShareOut(newWanted, exam);
        std::vector<std::optional<std::vector<std::uint32_t>>> unseen(options.subjects.size());
        const auto unseenOf = [&](std::size_t i) -> std::vector<std::uint32_t>& {
            if (!unseen[i])
                unseen[i] = indexOf(i).Unseen(seen);
            return *unseen[i];
        };
        int missing = 0;
        for (std::size_t i = 0; i < options.subjects.size(); ++i) {
            // Shares above a subject's unseen count are cut to that count, and the surplus is
            // collected. Example: shares 3, 2 with unseen 1, 10 become 1, 2 with 2 missing.
            if (shares[i] > 0 && shares[i] > static_cast<int>(unseenOf(i).size())) {
                missing += shares[i] - static_cast<int>(unseenOf(i).size());
                shares[i] = static_cast<int>(unseenOf(i).size());
            }
        }
        for (std::size_t i = 0; missing > 0 && i < options.subjects.size(); ++i) {
            // Subjects the exam does not draw from never take overflow, so fewer than newWanted
            // new questions may be drawn. In the example, the second subject takes the 2, giving
            // 1, 4.
            if (exam[i].questions <= 0)
                continue;
            const int more = std::min(missing, static_cast<int>(unseenOf(i).size()) - shares[i]);
            shares[i] += more;
            missing -= more;
        }
        std::vector<PlacedSlot> fresh;
        for (std::size_t i = 0; i < options.subjects.size(); ++i) {
            if (shares[i] <= 0)
                continue;
            std::vector<std::uint32_t>& pool = unseenOf(i);
            for (int k = 0; k < shares[i]; ++k) {
                // Partial shuffle: each position k swaps with a later one picked by
                // Below(pool.size() − k), so the first shares[i] entries form the random pick.
                // This relies on shares[i] never exceeding pool.size().
                const std::size_t j = k + random.Below(static_cast<std::uint32_t>(pool.size() - k));
                std::swap(pool[k], pool[j]);
                fresh.push_back(
                    {i, TestSlot{options.subjects[i].subject, static_cast<std::int32_t>(pool[k])}});
            }
        }
        // Mixes the new questions across subjects; they go after the due ones, which keep their
        // lowest-recall-first order.
        for (std::size_t k = fresh.size(); k > 1; --k)
            std::swap(fresh[k - 1], fresh[random.Below(static_cast<std::uint32_t>(k))]);
        result.newDrawn = static_cast<int>(fresh.size());
        drawn.insert(drawn.end(), fresh.begin(), fresh.end());
    }

    // Runs before the empty check, so the finders are passed on in either outcome.
    KeepComputedKeys(store, indexes);
    if (drawn.empty()) {
        result.status = ReviewDrawStatus::NothingToReview;
        return result;
    }
    // Shown as drawn: the lowest recall first.
    plan = PlanOfDrawn(std::move(drawn), options.grouping, true, random);
    return result;
}

std::optional<int> CountDueQuestions(LearningStore& store, const std::string& user,
                                     const std::set<std::string>& subjects, std::int64_t nowMs,
                                     double retention) {
    std::vector<AnswerRow> rows;
    // Unlike DrawReviewTest, only the rows of the given subjects are read.
    if (!store.Rows(RowQuery{user, {subjects.begin(), subjects.end()}, INT64_MIN}, rows))
        return std::nullopt;
    return static_cast<int>(DueQuestions(rows, subjects, nowMs, ClampRetention(retention)).size());
}

namespace {

// Accepts only text that is entirely an int. Empty text, trailing characters and out-of-range
// values all give nullopt.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::map<std::string, ReviewSettings> ReadReviewSettings(const std::filesystem::path& file) {
    std::map<std::string, ReviewSettings> settings;
    const std::optional<std::string> content = ReadWholeFile(file);
    if (!content)
        return settings;
    std::string_view rest = *content;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a newline is read as well.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        // Lines with fewer than two tabs or an empty user name are skipped. Extra tabs fall into
        // the per-day field, which then fails to parse.
        if (tab2 == std::string_view::npos || tab1 == 0)
            continue;
        const std::optional<int> hundredths = WholeNumber(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const std::optional<int> perDay = WholeNumber(line.substr(tab2 + 1));
        if (!hundredths || !perDay)
            continue;
        // Example: 95 becomes 0.95, and 120 is clamped to 0.97. A user named twice keeps the later
        // line.
        settings[std::string(line.substr(0, tab1))] = {ClampRetention(*hundredths / 100.0),
                                                       std::clamp(*perDay, 0, kMaxNewPerDay)};
    }
    return settings;
}

bool WriteReviewSettings(const std::filesystem::path& file,
                         const std::map<std::string, ReviewSettings>& settings,
                         std::string& error) {
    std::string content;
    for (const auto& [user, s] : settings) {
        // Names that would break the tab- and line-based format are silently left out of the file.
        if (user.empty() || user.find_first_of("\t\r\n") != std::string::npos)
            continue;
        content +=
            user + '\t' +
            std::to_string(static_cast<int>(std::lround(ClampRetention(s.retention) * 100))) +
            '\t' + std::to_string(std::clamp(s.newPerDay, 0, kMaxNewPerDay)) + '\n';
    }
    using std::filesystem::perms;
    // On failure the Spanish message names only the file and its folder.
    if (WriteFileAtomically(file, content,
                            perms::owner_read | perms::owner_write | perms::group_read |
                                perms::others_read))
        return true;
    error = "No se ha podido guardar \"" + file.filename().string() + "\" en " +
            file.parent_path().string() + ".";
    return false;
}

} // namespace vexamo

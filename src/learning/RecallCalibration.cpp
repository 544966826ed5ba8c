/*
 * Fits and applies a two-weight correction to the memory model's recall. ChanceOfRightAnswer
 * passes recall through logit, a linear term and the logistic, then lifts the result above the
 * guess floor. Fit finds the two weights by Fisher scoring over past answers, starting from the
 * unfitted weights (0, 1). Any failure along the way returns the unfitted calibration rather than
 * partial weights.
 */
#include "learning/RecallCalibration.h"

#include <algorithm>
#include <cmath>

namespace vexamo {

namespace {

double Logit(double p) {
    // Clamping keeps the log finite when recall is exactly 0 or 1; at the bounds the logit is
    // about ±9.2.
    p = std::clamp(p, 1e-4, 1 - 1e-4);
    return std::log(p / (1 - p));
}

double Logistic(double x) {
    return 1.0 / (1.0 + std::exp(-x));
}

// Solves a·x = b for a 2 × 2 matrix; false when it is singular.
bool Solve2(const std::array<std::array<double, 2>, 2>& a, const std::array<double, 2>& b,
            std::array<double, 2>& x) {
    // Cramer's rule; a near-zero determinant means the two equations do not pin down a single
    // step.
    const double det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    if (std::abs(det) < 1e-12)
        return false;
    x = {(b[0] * a[1][1] - a[0][1] * b[1]) / det, (a[0][0] * b[1] - a[1][0] * b[0]) / det};
    return true;
}

} // namespace

double RecallCalibration::ChanceOfRightAnswer(double recall, double guess) const {
    const double z = w_[0] + w_[1] * Logit(recall);
    return guess + (1.0 - guess) * Logistic(z);
}

RecallCalibration RecallCalibration::Fit(std::span<const CalibrationSample> samples) {
    RecallCalibration result;
    if (samples.size() < static_cast<std::size_t>(kCalibrationMinimumAnswers))
        return result;
    std::array<double, 2> w = result.w_;
    for (int iteration = 0; iteration < 50; ++iteration) {
        std::array<double, 2> gradient{};
        std::array<std::array<double, 2>, 2> information{};
        for (const CalibrationSample& s : samples) {
            const std::array<double, 2> x{1.0, Logit(s.recall)};
            const double sigma = Logistic(w[0] + w[1] * x[1]);
            // p is clamped so that 1/p and 1/(1 − p) in the score and the weight stay finite.
            const double p = std::clamp(s.guess + (1 - s.guess) * sigma, 1e-9, 1 - 1e-9);
            const double dp = (1 - s.guess) * sigma * (1 - sigma); // dp/dz
            // The log-likelihood's derivative with respect to z is dp/p for a right answer and
            // −dp/(1 − p) for a wrong one.
            const double score = (s.right ? 1.0 / p : -1.0 / (1 - p)) * dp;
            const double weight = dp * dp / (p * (1 - p));
            for (int i = 0; i < 2; ++i) {
                gradient[i] += score * x[i];
                for (int j = 0; j < 2; ++j)
                    information[i][j] += weight * x[i] * x[j];
            }
        }
        // A little ridge keeps the step finite when a feature does not vary.
        for (int i = 0; i < 2; ++i)
            information[i][i] += 1e-6 * static_cast<double>(samples.size());
        std::array<double, 2> step{};
        // The Newton step solves information · step = gradient; a singular system abandons the
        // fit.
        if (!Solve2(information, gradient, step))
            return RecallCalibration();
        double largest = 0;
        for (int i = 0; i < 2; ++i) {
            w[i] += step[i];
            largest = std::max(largest, std::abs(step[i]));
        }
        if (!std::isfinite(w[0]) || !std::isfinite(w[1]))
            return RecallCalibration();
        // Stops once no weight moves by 1e-8; after 50 rounds without settling, the last weights
        // are still kept and marked fitted.
        if (largest < 1e-8)
            break;
    }
    result.w_ = w;
    result.fitted_ = true;
    return result;
}

} // namespace vexamo

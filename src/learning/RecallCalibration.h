#pragma once
// The chance of a right answer to a question seen before, from the memory model's recall and
// the chance of a lucky guess, calibrated on the user's own past answers:
// P = g + (1 − g)·σ(w0 + w1·logit(R)). Unfitted (w = 0, 1) it is the model's own R + (1 − R)·g.
// The model's published parameters describe an average learner; the two weights adapt them to
// one user at the cost of a fit, not of new parameters for the model. Core: no Qt.

#include <array>
#include <span>

namespace vexamo {

struct CalibrationSample {
    double recall = 0; // the memory model's recall when the question was asked
    double guess = 0;  // the chance of a lucky guess
    bool right = false;
};

class RecallCalibration {
  public:
    // The weights that make the past answers most likely (Fisher scoring); unfitted when there
    // are too few answers or the fit does not settle.
    static RecallCalibration Fit(std::span<const CalibrationSample> samples);

    double ChanceOfRightAnswer(double recall, double guess) const;
    const std::array<double, 2>& Weights() const { return w_; }
    bool Fitted() const { return fitted_; }

  private:
    std::array<double, 2> w_{0.0, 1.0};
    bool fitted_ = false;
};

// Below this many answers the calibration keeps the model's own recall.
inline constexpr int kCalibrationMinimumAnswers = 200;

} // namespace vexamo

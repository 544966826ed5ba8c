#pragma once
// The model behind the history window's strip chart: two series of at most 100 values each,
// new values entering at the right end, of which the last `Divisions` are shown, and the pixel
// geometry the chart is drawn with. Windowless.

#include <array>
#include <vector>

namespace vexamo {

class StripChartModel {
  public:
    static constexpr int kMinDivisions = 2;
    static constexpr int kMaxDivisions = 100;
    static constexpr int kMinValue = 0;
    static constexpr int kMaxValue = 100;

    // Shift a series one place to the left and put `value` at the right end.
    void Add(int value) { main_.Push(value); }
    void AddBase(int value) { base_.Push(value); }
    // Set a series to 0.
    void Clear() { main_.Reset(); }
    void ClearBase() { base_.Reset(); }

    void SetDivisions(int divisions); // clamped to 2..100
    int Divisions() const { return divisions_; }

    // The last Divisions() values of a series, oldest first, as drawn: clamped to 0..100.
    std::vector<int> Shown() const { return main_.Last(divisions_); }
    std::vector<int> ShownBase() const { return base_.Last(divisions_); }
    // How many of those were added since the series was cleared (the rest are its zeros).
    int ShownAdded() const { return main_.AddedAmong(divisions_); }
    int ShownAddedBase() const { return base_.AddedAmong(divisions_); }

    static int Clamp(int value);

  private:
    struct Series {
        std::array<int, kMaxDivisions> values{}; // oldest first
        int added = 0;
        void Push(int value);
        void Reset();
        std::vector<int> Last(int count) const;
        int AddedAmong(int count) const { return added < count ? added : count; }
    };

    Series main_;
    Series base_;
    int divisions_ = 20;
};

// A chart of width x height pixels has a one-pixel frame; the plot is inside it. Cells are laid
// from the right edge, so the newest value sits at the right end whatever the width.
namespace chart_geometry {

// Pixels between vertical grid lines: (width - 2) / divisions, never below 1, so that a loop
// stepping by it always ends, even on a narrow or hidden chart.
int GridStep(int width, int divisions);
// Left pixel of cell `index` (0 the oldest shown) of `divisions` cells.
int CellLeft(int index, int width, int divisions);
int CellCentre(int index, int width, int divisions);
// Pixel row of a value (clamped to 0..100): 0 on the plot's bottom row, 100 on its top row.
int ValueY(int value, int height);

} // namespace chart_geometry

} // namespace vexamo

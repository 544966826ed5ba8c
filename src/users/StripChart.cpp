/*
 * Keeps the strip chart's two fixed-size series and maps cells and values to pixels. Push slides
 * the kept values one place left so the newest is always last, and Last reads the tail of that
 * array; every cell position derives from GridStep, counted leftwards from the right frame.
 */
#include "users/StripChart.h"

#include <algorithm>

namespace vexamo {

void StripChartModel::SetDivisions(int divisions) {
    divisions_ = std::clamp(divisions, kMinDivisions, kMaxDivisions);
}

int StripChartModel::Clamp(int value) {
    return std::clamp(value, kMinValue, kMaxValue);
}

void StripChartModel::Series::Push(int value) {
    // The oldest of the 100 kept values drops off the left end.
    std::move(values.begin() + 1, values.end(), values.begin());
    values.back() = value;
    // added stops at the 100 values kept, so AddedAmong never counts more than exist.
    if (added < kMaxDivisions)
        ++added;
}

void StripChartModel::Series::Reset() {
    values.fill(0);
    added = 0;
}

std::vector<int> StripChartModel::Series::Last(int count) const {
    // count is the divisions, at most 100, so the range stays inside the array.
    std::vector<int> shown(values.end() - count, values.end());
    for (int& v : shown)
        v = Clamp(v);
    return shown;
}

namespace chart_geometry {

int GridStep(int width, int divisions) {
    return std::max(1, (width - 2) / std::max(1, divisions));
}

int CellLeft(int index, int width, int divisions) {
    return (width - 1) - (divisions - index) * GridStep(width, divisions);
}

int CellCentre(int index, int width, int divisions) {
    return CellLeft(index, width, divisions) + GridStep(width, divisions) / 2;
}

int ValueY(int value, int height) {
    const int bottom = height - 2;
    const int span = std::max(0, height - 3);
    return bottom - StripChartModel::Clamp(value) * span / StripChartModel::kMaxValue;
}

} // namespace chart_geometry

} // namespace vexamo

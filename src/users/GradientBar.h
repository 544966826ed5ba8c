#pragma once
// A vertical bar drawn as a cylinder on black, filled from the bottom up to its position, in
// colours running from red at 0 to teal at the maximum. A screen reader gets its accessible
// name and the value drawn as its description.

#include <QColor>
#include <QWidget>

namespace vexamo {

class GradientBar : public QWidget {
    Q_OBJECT
  public:
    static inline const QColor kLowColor = QColor(255, 0, 0);    // red at 0
    static inline const QColor kHighColor = QColor(0, 128, 128); // teal at the maximum

    explicit GradientBar(QWidget* parent = nullptr);

    void SetMaximum(int maximum); // at least 1
    int Maximum() const { return maximum_; }
    // Kept as given; drawn clamped to 0..Maximum().
    void SetPosition(int position);
    int Position() const { return position_; }
    int DrawnPosition() const;

    QSize minimumSizeHint() const override { return {12, 40}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Changed();

    int maximum_ = 100;
    int position_ = 0;
};

} // namespace vexamo

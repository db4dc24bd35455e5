#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace bw {

// A rectangle with a one-pixel border in the window-text colour, hollow or filled solid.
class FrameRect : public QWidget {
    Q_OBJECT
  public:
    explicit FrameRect(std::optional<QColor> fill, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QColor> fill_;
};

}  // namespace bw

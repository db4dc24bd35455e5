#pragma once

#include "core/patch.h"
#include "ui/main_window/frame_rect.h"

namespace bw {

// The progress bar's frame (Shape1), which tells assistive technology that it is a progress bar
// and how many of the 64 patches are done. The fill painted over it (Shape2) is a ProgressFill,
// a part of the bar's picture that assistive technology does not list on its own.
class ProgressFrame : public FrameRect {
    Q_OBJECT
  public:
    static constexpr int kPatches = kSetPatches;

    explicit ProgressFrame(QWidget* parent = nullptr);

    int patchesDone() const { return patchesDone_; }
    // Announces the new value to assistive technology when it changes.
    void setPatchesDone(int patchesDone);

  private:
    int patchesDone_ = 0;
};

class ProgressFill : public FrameRect {
    Q_OBJECT
  public:
    ProgressFill(const QColor& fill, QWidget* parent = nullptr);
};

// Installs, once, the accessible interfaces of ProgressFrame and ProgressFill.
void InstallProgressAccessibility();

}  // namespace bw

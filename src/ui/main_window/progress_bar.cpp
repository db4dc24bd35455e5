/*
 * Gives the progress bar's two rectangles their accessible side. A factory registered with
 * QAccessible picks an interface by class name: the frame's reports the stored count as a value
 * from 0 to kPatches, the fill's marks itself invisible. The count changes only through
 * setPatchesDone(), which clamps it and sends an event when it differs.
 */
#include "ui/main_window/progress_bar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <algorithm>

namespace bw {

namespace {

class ProgressFrameAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit ProgressFrameAccessible(ProgressFrame* frame)
        : QAccessibleWidget(frame, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The result travels as void*, so the cast to the value interface must come first: that
        // second base lies at another address than this object's start.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override {
        return static_cast<ProgressFrame*>(widget())->patchesDone();
    }
    // Only the commands move the bar.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return ProgressFrame::kPatches; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// Part of the bar's picture: present in the tree as its widget is, but never shown to a reader.
class ProgressFillAccessible : public QAccessibleWidget {
  public:
    explicit ProgressFillAccessible(ProgressFill* fill)
        : QAccessibleWidget(fill, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

// A null result leaves the object to other factories, so every class not named here must end
// there.
QAccessibleInterface* ProgressFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(ProgressFrame::staticMetaObject.className()))
        return new ProgressFrameAccessible(static_cast<ProgressFrame*>(object));
    if (className == QLatin1String(ProgressFill::staticMetaObject.className()))
        return new ProgressFillAccessible(static_cast<ProgressFill*>(object));
    return nullptr;
}

}  // namespace

ProgressFrame::ProgressFrame(QWidget* parent) : FrameRect(std::nullopt, parent) {}

void ProgressFrame::setPatchesDone(int patchesDone) {
    // Clamped before the comparison: with 64 stored, a call with 70 is no change and sends no
    // event.
    patchesDone = std::clamp(patchesDone, 0, kPatches);
    if (patchesDone == patchesDone_) return;
    patchesDone_ = patchesDone;
    // The count is stored by now, so a client that answers the event by reading currentValue()
    // gets the new one.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, patchesDone_);
        QAccessible::updateAccessibility(&event);
    }
}

ProgressFill::ProgressFill(const QColor& fill, QWidget* parent) : FrameRect(fill, parent) {}

void InstallProgressAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(ProgressFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace bw

#pragma once

#include <QLabel>

namespace bw {

// The status line (Label2): a label that assistive technology finds as the window's status bar,
// reads through a text interface and hears change, so that a screen reader's command for the
// status bar finds it. Its accessible name is its text unless one is given.
class StatusLine : public QLabel {
    Q_OBJECT
  public:
    explicit StatusLine(const QString& text, QWidget* parent = nullptr);

    // Shows `text` and tells assistive technology of the change; the same text again is none.
    void setStatus(const QString& text);
};

}  // namespace bw

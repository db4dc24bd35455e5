#pragma once

#include <QString>

class QWidget;

namespace bw {

// Where the window's messages go: a box the user closes before the command goes on.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // Shows `text` under `title`, modal over `owner` (may be null), and returns once the user has
    // closed it. Cannot fail.
    virtual void show(QWidget* owner, const QString& text, const QString& title) = 0;
};

// The program's message box: the text, one OK button, no icon.
class MessageBox : public MessageSink {
  public:
    void show(QWidget* owner, const QString& text, const QString& title) override;
};

}  // namespace bw

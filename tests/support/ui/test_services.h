#pragma once

// What the GUI tests give the window's commands in place of the world: the answering dialog
// runner and the test volumes (dialog_driver.h), and a message sink whose boxes a
// MessageRecorder keeps.

#include <QString>
#include <functional>
#include <vector>

#include "ui/main_window/file_commands.h"

namespace bw {
class MessageSink;
}

namespace bw::testing {

// Keeps every message box shown while it lives, oldest first, each answered as if the user had
// pressed OK at once; no box appears. The newest recorder alive gets the boxes.
class MessageRecorder {
  public:
    struct Box {
        QString title;
        QString text;
    };
    MessageRecorder();
    // `onBox` also hears each box as it comes.
    explicit MessageRecorder(std::function<void(const Box& box)> onBox);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<Box> boxes;

  private:
    friend class RecordingMessages;
    std::function<void(const Box& box)> onBox_;
    MessageRecorder* outer_ = nullptr;
};

// The message sink to give the window in tests: boxes go to the MessageRecorder alive; with
// none alive the program's own box shows, as a user would see it.
MessageSink& TestMessages();

// AnsweringDialogs(), TestVolumes() and TestMessages(), for a window under test.
CommandServices TestServices();

}  // namespace bw::testing

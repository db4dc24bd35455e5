/*
 * Sends message boxes to the newest living MessageRecorder, or to the program's own box when there
 * is none. One shared sink holds a pointer to the current recorder. Each recorder saves the
 * previous pointer when built and puts it back when destroyed, so nested recorders must end in
 * reverse order of creation.
 */
#include "support/ui/test_services.h"

#include <utility>

#include "support/ui/dialog_driver.h"
#include "ui/main_window/message_box.h"

namespace bw::testing {

class RecordingMessages : public MessageSink {
  public:
    void show(QWidget* owner, const QString& text, const QString& title) override {
        if (!recorder) {
            real_.show(owner, text, title);
            return;
        }
        recorder->boxes.push_back({title, text});
        // The callback gets a reference into boxes, which a further box may invalidate by growing
        // the vector.
        if (recorder->onBox_) recorder->onBox_(recorder->boxes.back());
    }
    MessageRecorder* recorder = nullptr;

  private:
    MessageBox real_;
};

namespace {

RecordingMessages& Messages() {
    static RecordingMessages messages;
    return messages;
}

}  // namespace

MessageRecorder::MessageRecorder() : MessageRecorder(nullptr) {}

MessageRecorder::MessageRecorder(std::function<void(const Box& box)> onBox)
    : onBox_(std::move(onBox)), outer_(Messages().recorder) {
    Messages().recorder = this;
}

MessageRecorder::~MessageRecorder() {
    Messages().recorder = outer_;
}

MessageSink& TestMessages() {
    return Messages();
}

CommandServices TestServices() {
    return {AnsweringDialogs(), TestVolumes(), TestMessages()};
}

}  // namespace bw::testing

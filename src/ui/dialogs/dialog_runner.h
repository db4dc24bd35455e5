#pragma once

class QDialog;

namespace bw {

// How the commands show a file dialog: modally, until the user ends it. The program runs the
// dialog's own modal loop; tests answer it through its widgets as a user would.
class DialogRunner {
  public:
    virtual ~DialogRunner() = default;
    // Shows `dialog` modally and returns once it is hidden: true when it was accepted.
    virtual bool run(QDialog& dialog) = 0;
};

// The program's runner: the dialog's modal loop, waiting for the user.
class ModalDialogRunner : public DialogRunner {
  public:
    bool run(QDialog& dialog) override;
};

}  // namespace bw

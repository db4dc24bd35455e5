#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "ui/common/user_texts.h"

class QWidget;

namespace bw {

// The program's message box: a text, one OK button, no icon, modal over `owner`. A box given no
// title bears the application's.
class MessageBox {
  public:
    // Shows the box and returns once the user has closed it. Cannot fail. When `testHook` is set
    // it is called instead and no box appears, as if the user had pressed OK at once.
    static void show(QWidget* owner, const QString& text,
                     const QString& title = texts::kApplicationTitle);

    // Test hook, in tests only: receives (title, text) of every box shown while it is set.
    static inline std::function<void(const QString& title, const QString& text)> testHook;

    // Sets the hook for its lifetime and keeps every box it answers, oldest first.
    struct Recorder {
        struct Box {
            QString title;
            QString text;
        };
        std::vector<Box> boxes;
        Recorder() {
            testHook = [this](const QString& title, const QString& text) {
                boxes.push_back({title, text});
            };
        }
        ~Recorder() { testHook = nullptr; }
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;
    };
};

}  // namespace bw

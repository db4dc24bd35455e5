#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace bw {

// The program's message box: a text, one OK button, no icon, modal over `owner`.
class MessageBox {
  public:
    // Title of a box that is given none: the application's title.
    static inline const QString kDefaultTitle = QStringLiteral("Project1");

    // Shows the box and returns once the user has closed it. Cannot fail. When `testHook` is set
    // it is called instead and no box appears, as if the user had pressed OK at once.
    static void show(QWidget* owner, const QString& text, const QString& title = kDefaultTitle);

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

#pragma once

#include <QListWidget>

namespace bw {

// A bank list that tells the user's choices from changes made by the program: `userChoice` follows
// every mouse click in it and every key press that changed its selection, once each, after the
// selection has been updated. A selection the program makes emits nothing.
class BankList : public QListWidget {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 15;

    explicit BankList(QWidget* parent = nullptr);

  signals:
    void userChoice();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    bool pressed_ = false;  // a press in this list awaits its release
};

}  // namespace bw

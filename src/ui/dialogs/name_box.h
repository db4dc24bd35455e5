#pragma once

#include <QLineEdit>
#include <QRect>

class QFocusEvent;

namespace bw {

// The save dialog's name box (objectName Text1): a line edit whose text a screen reader reads
// whole. Qt's own accessible line edit gives every character an empty run of text attributes,
// and a reader that joins those runs to find the text's language stops one character short
// ("*.sy selected" for "*.syx"); this box's accessible gives one run over the whole text.
class NameBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit NameBox(QWidget* parent = nullptr);
    // Where the character at `offset` is drawn, in the box's coordinates; empty when there is
    // none.
    QRect characterRect(int offset) const;

  protected:
    void focusInEvent(QFocusEvent* event) override;

  private:
    void reportSelection();
};

}  // namespace bw

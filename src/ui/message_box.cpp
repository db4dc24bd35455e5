#include "ui/message_box.h"

#include <QMessageBox>

namespace bw {

void MessageBox::show(QWidget* owner, const QString& text, const QString& title) {
    if (testHook) {
        testHook(title, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
    // Texts may carry file names; nothing in them is markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace bw

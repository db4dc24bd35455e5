#include "ui/main_window/message_box.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>

namespace bw {

void MessageBox::show(QWidget* owner, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
    // Texts may carry file names; nothing in them is markup.
    box.setTextFormat(Qt::PlainText);
    // The box carries no icon, and neither does its button (some styles give OK one).
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setIcon(QIcon());
    box.exec();
}

}  // namespace bw

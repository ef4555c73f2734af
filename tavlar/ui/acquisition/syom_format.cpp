/*
 * Asks the user twice before a clear and returns the answer as a flag. confirm sets the texts and
 * blocks in exec; showEvent resets clear_confirmed, yes_butClick sets it only after the second box
 * is accepted, and confirm returns it once the dialog has closed.
 */
#include "ui/acquisition/syom_format.h"

#include "ui/common/controls.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"

#include <QLabel>
#include <QPushButton>

namespace tavlar {

Tsyom_format_form::Tsyom_format_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("syom_format_form"));
    setWindowTitle(QStringLiteral("Warning"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    setModal(true);
    resize(360, 96);
    Label1 = place<QLabel>(this, "Label1", 16, 16, 328, 32);
    Label1->setWordWrap(true);
    yes_but = place<QPushButton>(this, "yes_but", 64, 60, 97, 25);
    no_but = place<QPushButton>(this, "no_but", 200, 60, 97, 25);
    connect(yes_but, &QPushButton::clicked, this, &Tsyom_format_form::yes_butClick);
    connect(no_but, &QPushButton::clicked, this, &Tsyom_format_form::no_butClick);
}

bool Tsyom_format_form::confirm(const QString& question, const QString& yes, const QString& no) {
    Label1->setText(question);
    yes_but->setText(yes);
    no_but->setText(no);
    exec();
    return clear_confirmed;
}

void Tsyom_format_form::showEvent(QShowEvent* event) {
    // A yes from an earlier use must not survive: Escape runs neither button handler, so the flag
    // would keep its old value.
    clear_confirmed = false;
    QDialog::showEvent(event);
    no_but->setFocus();
}

void Tsyom_format_form::yes_butClick() {
    // Cancel in this second box goes back to the first question, which stays open.
    if (show_box(qtext(1212), QStringLiteral("Warning"), box_kind::warning, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    clear_confirmed = true;
    accept();
}

void Tsyom_format_form::no_butClick() {
    clear_confirmed = false;
    reject();
}

} // namespace tavlar

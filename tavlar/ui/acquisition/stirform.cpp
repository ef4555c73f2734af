/*
 * Shows the progress of an erase in a window that the user can dismiss only once it is over. Its
 * owner calls start_erase, then show_progress, then show_finished, or close_now to hide it at any
 * point. Which of the two buttons is hidden is the state that closable reads, so they must be
 * switched through these methods.
 */
#include "stirform.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/qtext.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tavlar {
namespace {
constexpr int text_caption = 450, text_processed = 451, text_finished = 452, text_break = 124;
} // namespace

Tstirform::Tstirform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("stirform"));
    setWindowTitle(QStringLiteral("Стирание архива "));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    resize(300, 110);
    Label1 = place<QLabel>(this, "Label1", 16, 12, 268, 17);
    ProgressBar1 = place<QProgressBar>(this, "ProgressBar1", 16, 36, 268, 17);
    ProgressBar1->setRange(0, 100);
    ok_button = place<QPushButton>(this, "ok_button", 112, 70, 75, 25);
    ok_button->setText(QStringLiteral("OK"));
    // Takes the same rectangle as ok_button, so each state change has to hide one and show the
    // other.
    break_button = place<QPushButton>(this, "break_button", 112, 70, 75, 25);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(break_button, &QPushButton::clicked, this, &Tstirform::break_requested);
    register_caption(this, text_caption);
    register_caption(break_button, text_break);
}

void Tstirform::start_erase() {
    Label1->setText(qtext(text_processed));
    ProgressBar1->setValue(0);
    ok_button->hide();
    break_button->show();
    // Nothing else of the main window may be used while the meter erases
    // (the modality only takes effect on a hidden window).
    if (isHidden())
        setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    show();
    raise();
}

void Tstirform::show_progress(int percent) {
    Label1->setText(qtext(text_processed) + QString::number(percent) + QLatin1Char('%'));
    ProgressBar1->setValue(percent);
}

void Tstirform::show_finished() {
    Label1->setText(qtext(text_finished));
    ProgressBar1->setValue(100);
    break_button->hide();
    ok_button->show();
}

void Tstirform::close_now() {
    // Lets a close that arrives during hide through, then locks the window again for the next
    // erase.
    closing_ = true;
    hide();
    closing_ = false;
}

bool Tstirform::closable() const { return closing_ || !ok_button->isHidden(); }

void Tstirform::closeEvent(QCloseEvent* event) {
    if (closable())
        event->accept();
    else
        event->ignore();
}

// Escape in a QDialog arrives here and not in closeEvent, so both need the guard.
void Tstirform::reject() {
    if (closable())
        QDialog::reject();
}

} // namespace tavlar

// Answers the modal windows the installer opens, one after another, and
// records what each looked like (a modal box blocks inside the click that opens it).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <vector>

namespace test {

struct seen_box {
    QString title;
    QString text;
};

class box_answers {
  public:
    box_answers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    // Presses a button of the next message box; NoButton rejects the next dialog of any kind.
    box_answers& press(QMessageBox::StandardButton button) {
        answers_.push_back(button);
        return *this;
    }
    bool done() const { return answers_.empty(); }
    const std::vector<seen_box>& seen() const { return seen_; }

  private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == handled_ || answers_.empty())
            return;
        handled_ = w;
        const QMessageBox::StandardButton button = answers_.front();
        answers_.pop_front();
        auto* box = qobject_cast<QMessageBox*>(w);
        seen_.push_back({w->windowTitle(), box ? box->text() : QString()});
        if (box && button != QMessageBox::NoButton && box->button(button))
            box->button(button)->click();
        else if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
    }
    QTimer timer_;
    std::deque<QMessageBox::StandardButton> answers_;
    std::vector<seen_box> seen_;
    QPointer<QWidget> handled_;
};

} // namespace test

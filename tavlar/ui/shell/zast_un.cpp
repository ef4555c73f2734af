/*
 * Draws the splash picture and shows it as a modal dialog over the main window. One timer drives
 * the closing: show_over zeroes the counter, starts the timer and blocks in exec, while
 * Timer1Timer counts the ticks and accepts the dialog once the count passes 30. A key or a click
 * closes nothing itself but moves the counter to 30, so the tick handler still does the closing.
 */
#include "zast_un.h"

#include "aboutun.h"
#include "ui/common/controls.h"
#include "ui/common/shell_state.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace tavlar {

QPixmap splash_picture() {
    QPixmap pixmap(315, 257);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 257);
    sky.setColorAt(0, QColor(0, 70, 140));
    sky.setColorAt(1, QColor(120, 180, 230));
    p.fillRect(pixmap.rect(), sky);
    p.drawPixmap(24, 24, program_icon(72));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(110, 30, 190, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tavlex"));
    f.setPixelSize(18);
    p.setFont(f);
    p.drawText(QRect(110, 74, 190, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Сурел-5"));
    f.setPixelSize(13);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(16, 130, 283, 60), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Архив стационарного расходомера\nArchive of stationary flow meter"));
    // The version is read while drawing, so shell().version_text must be set before the dialog is
    // constructed.
    p.drawText(QRect(16, 220, 283, 24), Qt::AlignCenter, QStringLiteral("Version ") + shell().version_text);
    return pixmap;
}

Tzastavka_form::Tzastavka_form(QWidget* parent, int tick_ms) : QDialog(parent) {
    setObjectName(QStringLiteral("zastavka_form"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(326, 270);
    Image1 = place<QLabel>(this, "Image1", 8, 8, 315, 257);
    Image1->setPixmap(splash_picture());
    Image1->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(tick_ms);
    connect(Timer1, &QTimer::timeout, this, &Tzastavka_form::Timer1Timer);
}

void Tzastavka_form::show_over(QWidget* main_window) {
    if (main_window)
        main_window->show();
    counter_ = 0;
    Timer1->start();
    exec();
}

void Tzastavka_form::Timer1Timer() {
    ++counter_;
    // Ticks 1 to 30 pass and the 31st closes: at 100 ms that is 3.1 s.
    if (counter_ > 30) {
        Timer1->stop();
        accept();
    }
}

// The next tick makes it 31 and closes. The event is not passed to QDialog, so Escape does not
// reject the dialog at once.
void Tzastavka_form::keyPressEvent(QKeyEvent*) { counter_ = 30; }

bool Tzastavka_form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress)
        counter_ = 30;
    return QDialog::eventFilter(watched, event);
}

} // namespace tavlar

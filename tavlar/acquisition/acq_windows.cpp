#include "acq_windows.h"

#include "base/controls.h"
#include "base/lang_updators.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace tavlar {

Tstirform::Tstirform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("stirform"));
    setWindowTitle(QStringLiteral("Стирание архива "));
    resize(300, 110);
    register_caption(this, 450);
}

Tsyomread_form::Tsyomread_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("syomread_form"));
    setWindowTitle(QStringLiteral("Чтение перечня файлов съемника"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(320, 56);
    ProgressBar1 = place<QProgressBar>(this, "ProgressBar1", 16, 16, 288, 16);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    register_caption(this, 1204);
}

Tsyom_format_form::Tsyom_format_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("syom_format_form"));
    setWindowTitle(QStringLiteral("Warning"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(360, 96);
    Label1 = place<QLabel>(this, "Label1", 16, 16);
    yes_but = place<QPushButton>(this, "yes_but", 64, 56, 97, 25);
    no_but = place<QPushButton>(this, "no_but", 200, 56, 97, 25);
}

} // namespace tavlar

#include "acq_windows.h"

#include "base/controls.h"
#include "base/lang_updators.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace tavlar {

Tprib_prop_form::Tprib_prop_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("prib_prop_form"));
    setWindowTitle(QStringLiteral("Свойства прибора"));
    resize(300, 260);
    register_caption(this, 554);
}

Tdescrlist_form::Tdescrlist_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("descrlist_form"));
    setWindowTitle(QStringLiteral("Список описаний приборов"));
    resize(535, 360);
    register_caption(this, 1004);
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

/*
 * Sets up the dialog's object name, Russian title and starting size, then passes the window to
 * register_caption.
 */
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

} // namespace tavlar

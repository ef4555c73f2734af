// Windows of the archive views created at start-up: the display parameters,
// the abnormal situations and the please-wait window of long table builds.
#pragma once

#include "archive_kind.h"
#include "nestarc_form.h"
#include "param_form.h"

#include <QDialog>

#include <cstddef>

class QProgressBar;

namespace tavlar {

// Small progress window shown while a table is prepared.
class Tpleasewait_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tpleasewait_form(QWidget* parent = nullptr);
    // Block `index` of `count` of a kind's table is being walked: shown at
    // the first block with the kind's caption, hidden after the last.
    void show_progress(std::size_t index, std::size_t count, archive_kind kind);
    QProgressBar* progr;
};

} // namespace tavlar

// Windows of the acquisition created at start-up. They carry their captions and
// language updaters; their controls and handlers are added with their features.
#pragma once

#include <QDialog>

namespace tavlar {

// Archive erase progress window.
class Tstirform : public QDialog {
    Q_OBJECT
  public:
    explicit Tstirform(QWidget* parent = nullptr);
};

} // namespace tavlar

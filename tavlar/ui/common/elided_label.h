// A one-line label that never cuts its text at the right edge: what does not
// fit is left out in the middle ("…"), so both ends stay readable. text() is
// the whole text.
#pragma once

#include <QLabel>

namespace tavlar {

class elided_label : public QLabel {
    Q_OBJECT
  public:
    explicit elided_label(QWidget* parent = nullptr);
    // The text as drawn at the present width.
    QString shown_text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavlar

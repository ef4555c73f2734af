// A one-line label that never cuts its text at the right edge. What does not
// fit is left out ("…") of the part the caller marks as the one to shorten (a
// file path, say), else of the middle, so both ends stay readable. text() is
// the whole text, and so is the tooltip.
#pragma once

#include <QLabel>

namespace tavlar {

class elided_label : public QLabel {
    Q_OBJECT
  public:
    explicit elided_label(QWidget* parent = nullptr);
    // The text, with [part_start, part_start + part_length) the part to shorten first.
    void set_text(const QString& text, qsizetype part_start = 0, qsizetype part_length = 0);
    // The text as drawn at the present width.
    QString shown_text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qsizetype part_start_ = 0, part_length_ = 0;
};

} // namespace tavlar

// Confirmation window of clearing the archive carrier (caption "Warning", not
// translated): "Yes" asks once more, "No" leaves the carrier as it is.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavlar {

class Tsyom_format_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tsyom_format_form(QWidget* parent = nullptr);

    // Shows the question modally with its texts; true when the clear was confirmed twice.
    bool confirm(const QString& question, const QString& yes, const QString& no);

    void yes_butClick();
    void no_butClick();

    QLabel* Label1;
    QPushButton* yes_but;
    QPushButton* no_but;
    bool clear_confirmed = false;

  protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tavlar

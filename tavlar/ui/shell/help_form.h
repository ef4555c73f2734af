// The in-program help window: one HTML file per language beside the program,
// a help context N is the anchor "context-N". Back and Forward (Alt+Left,
// Alt+Right) walk the pages read; Ctrl+F goes to the find field (Enter finds
// the next match, from the top again after the last).
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolButton;

namespace tavlar {

class Thelp_form : public QDialog {
    Q_OBJECT
  public:
    explicit Thelp_form(QWidget* parent = nullptr);
    // Loads a help file of the program folder and scrolls to a context.
    void show_topic(const QString& file_name, int context);
    // When shown: the other language's file at the same place where both
    // files have the anchor the reader is under, else at the same context.
    void follow_language(const QString& file_name);
    // Finds the text of the find field after the cursor; false when it is nowhere.
    bool find_next();
    // The last anchor at or above the top of the shown part of the page; empty when none.
    QString anchor_at_top() const;

    QTextBrowser* help_browser;
    QToolButton* back_button;
    QToolButton* forward_button;
    QLabel* find_label;
    QLineEdit* find_edit;
    QLabel* not_found_label;

  private:
    void set_texts();
    void load(const QString& file_name, const QString& anchor);

    int context_ = 99;
};

// Full path of a help file beside the program (the name matched without regard to case); empty when missing.
QString help_file_path(const QString& file_name);

// Opens the help window at a context of a help file.
void show_help(const QString& file_name, int context);

} // namespace tavlar

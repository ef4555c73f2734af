// The in-program help window: one HTML file per language beside the program,
// a help context N is the anchor "context-N".
#pragma once

#include <QDialog>

class QTextBrowser;

namespace tavlar {

class Thelp_form : public QDialog {
    Q_OBJECT
  public:
    explicit Thelp_form(QWidget* parent = nullptr);
    // Loads a help file of the program folder and scrolls to a context.
    void show_topic(const QString& file_name, int context);
    // When shown: the same context in another language's file.
    void follow_language(const QString& file_name);
    QTextBrowser* help_browser;

  private:
    int context_ = 99;
};

// Full path of a help file beside the program (the name matched without regard to case); empty when missing.
QString help_file_path(const QString& file_name);

// Opens the help window at a context of a help file.
void show_help(const QString& file_name, int context);

} // namespace tavlar

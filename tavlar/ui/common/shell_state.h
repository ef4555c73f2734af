// State of the viewer's shell for the whole run, and the windows created at start-up.
#pragma once

#include <QString>

#include <cstdint>

namespace tavlar {

// Shell state, one instance for the run.
struct shell_state {
    bool startup_in_progress = true;    // until the splash has closed; no relayout meanwhile
    bool closing_in_progress = false;   // set when the main window closes
    QString archive_folder;             // proposed by the file dialogs; ends with "/"
    QString documents_folder;           // the user's documents folder; ends with "/"
    QString version_text;               // short version for the About window
    bool environment_setup_needed = false; // show the environment window during start-up
    QString start_file_path;            // archive file named with "/f:"
    QString program_folder;             // folder of the program file; ends with "/"
    QString application_title;          // text 101, the program's title
    int save_file_type = 1;             // save dialog preselection: 1 archive file, 2 Excel report (3: xlsx)
    // Modem dialling settings: read at start-up and written back unchanged at close.
    uint8_t dial_nabtype = 0;
    QString modem_initstr = QStringLiteral("AT&FL1E0V0&D2X4Q0S0=3S7=120S10=90S6=2");
};

// The shell state of the run.
shell_state& shell();

// Windows of the run; each is created once at start-up (null before that).
class Tmainform;
class Tpar_envir_form;
class Tprib_prop_form;
class Tdescrlist_form;
class Tparam_form;
class Tnestarc_form;
class Tstirform;
class TAboutBox;
class Tpleasewait_form;
class Tselxls_frm;
class Tsyomread_form;
class Tsyom_format_form;
class Thelp_form;

struct app_windows_t {
    Tmainform* mainform = nullptr;
    Tpar_envir_form* par_envir_form = nullptr;
    Tprib_prop_form* prib_prop_form = nullptr;
    Tdescrlist_form* descrlist_form = nullptr;
    Tparam_form* param_form = nullptr;
    Tnestarc_form* nestarc_form = nullptr;
    Tstirform* stirform = nullptr;
    TAboutBox* AboutBox = nullptr;
    Tpleasewait_form* pleasewait_form = nullptr;
    Tselxls_frm* selxls_frm = nullptr;
    Tsyomread_form* syomread_form = nullptr;
    Tsyom_format_form* syom_format_form = nullptr;
    Thelp_form* help_form = nullptr;
};

// The windows of the run.
app_windows_t& app_windows();

// Folder path with exactly one trailing "/".
QString with_slash(const QString& folder);

} // namespace tavlar

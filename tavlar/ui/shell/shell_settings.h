// The viewer's settings in the settings key: read at start-up, written at close,
// when the environment parameters are stored and when a language is applied.
// When the key is missing (the program was not installed) nothing is read or written.
#pragma once

#include <QString>

#include <cstdint>

namespace tavlar {

class Tmainform;

// "langid" and "nastr_needed"; environment_setup_needed is true unless the key says otherwise.
void read_language_setting(Tmainform& form);

// "arcdir", "arcfile_default", "xls_report_style" and "report_type_default".
void read_environment_settings();

// Documents folder, then "arcdir", "speed", "comport", "dial_nabtype", "modem_initstr";
// a missing "speed" or "comport" is written at once with its default.
void load_window_settings(Tmainform& form);

// Position and size of the main window where the user left them ("window_geometry",
// a value of the viewer's own; after the start-up sizes were recorded, so the
// window still never shrinks below them).
void restore_window_geometry(Tmainform& form);

// "speed", "comport", "dial_nabtype", "modem_initstr" and "window_geometry" at close.
void save_window_settings(Tmainform& form);

// The environment parameters and "nastr_needed" = 0.
void write_environment_settings();

// "langid".
void write_language_setting(uint8_t language);

// "tavlexs.ini" beside the program, or in the settings folder when the program's folder is not writable.
QString recent_file_location();

} // namespace tavlar

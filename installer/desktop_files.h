// Texts of the freedesktop files that stand for the shortcuts and the file
// type: desktop entries, the shared-mime-info type, the default-application line.
#pragma once

#include <string>
#include <string_view>

namespace installer {

inline constexpr std::string_view desktop_id = "surel-tavlar.desktop";
inline constexpr std::string_view archive_mime_type = "application/x-surel-archive";
inline constexpr std::string_view icon_name = "surel-tavlar";
inline constexpr std::string_view mime_package_name = "surel-archive.xml";

// One argument of an Exec line: quoted when it holds anything but plain
// characters, with the escapes of the desktop-entry format ("%" doubled).
std::string exec_argument(std::string_view argument);

// A string value of a desktop entry (\\, \n, \t, \r escaped).
std::string entry_string(std::string_view value);

struct desktop_entry {
    std::string name;            // shortcut text
    std::string name_ru;         // extra Name[ru]; empty: none
    std::string comment;         // what the program does
    std::string comment_ru;      // extra Comment[ru]; empty: none
    std::string program;         // program path or name, as one Exec argument
    std::string working_folder;  // Path=; empty: none
};

// The text of a desktop entry that starts the viewer with a file ("program %f").
std::string desktop_entry_text(const desktop_entry& entry);

// The shared-mime-info package of the archive type: glob "*.ss5" and the
// archive file's 7-byte signature at offset 0.
std::string mime_package_text(std::string_view comment_en, std::string_view comment_ru);

// The icon of the viewer (scalable, for the hicolor theme).
std::string_view icon_svg();

} // namespace installer

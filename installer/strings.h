// The installer's and the uninstall program's bilingual texts. They use the
// viewer's lookup and updaters (base/strings.h) with a table of their own.
#pragma once

#include "base/strings.h"

#include <span>

namespace installer {

// Ids of the texts the code refers to by name.
enum text_id : int32_t {
    t_caption = 100,
    t_line1 = 101,
    t_line2 = 102,
    t_path_label = 103,
    t_shortcut_label = 104,
    t_select = 105,
    t_select_hint = 106,
    t_desktop_check = 107,
    t_install = 108,
    t_install_hint = 109,
    t_exit = 110,
    t_exit_hint = 111,
    t_abort_question = 112,
    t_abort_caption = 113,
    t_shortcut_text = 114,
    t_folder_missing = 200,
    t_create_it = 201,
    t_cannot_create = 202,
    t_display_name = 300,
    t_cannot_register = 301,
    t_install_question = 400,
    t_install_caption = 401,
    t_program_not_found = 402,
    t_cannot_copy = 403,
    t_finished = 404,
    t_newer_found = 500,
    t_older_found = 501,
    t_same_found = 502,
    t_chooser_caption = 600,
    t_chooser_path = 601,
    t_chooser_dirs = 602,
    t_chooser_disks = 603,
    t_chooser_cancel = 604,
    t_no_disk_access = 605,
    // The uninstall program and the unattended runs.
    t_uninstall_question = 700,
    t_uninstall_caption = 701,
    t_uninstalled = 702,
    t_nothing_installed = 703,
    t_cannot_remove = 704,
    t_newer_kept = 705,
    t_left_on_purpose = 706,
    t_kept_changed = 707,
    t_ignored_line = 708,
    t_put_back = 709,
    t_in_the_way = 710,
    t_archives = 711,
    t_settings = 712,
    t_recent_list = 713,
    t_set_aside = 714,
};

// The whole table: the installer's own rows, then those it shares with the viewer.
std::span<const tavlar::text_entry> installer_text_table();

// Makes lang_text and the updaters use the installer's table.
void use_installer_texts();

} // namespace installer

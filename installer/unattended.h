// The installer without windows: for administrators and scripts.
#pragma once

#include <QStringList>

namespace installer {

// "--unattended [--prefix DIR] [--lang ru|en] [--no-desktop-shortcut]": the
// same installation, answering yes to folder creation and to replacing an
// older or the same version, no to replacing a newer one. Prints what it did;
// 0 only on success.
int run_unattended(const QStringList& arguments, const QString& source_folder);

// "--create-settings-key [--lang ru|en]": creates the viewer's settings key
// as an installation does, unless it is there. 0 on success.
int create_settings_key(const QStringList& arguments);

// "--write-system-files DIR": the menu entry and the type package of a
// system-wide installation (the program found on the PATH).
int write_system_files(const QStringList& arguments);

} // namespace installer

// How the windows report a write to the device directory that did not happen.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace tavlar {

// Runs a directory write. When it reports a missing settings key, shows the
// "Can not save data" box; when the settings file cannot be written, shows why.
// True when the write happened.
bool directory_write(const std::function<bool()>& write);

// UTF-8 text of the directory as a QString, and back.
inline QString from_utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
inline std::string to_utf8(const QString& text) { return text.toUtf8().toStdString(); }

} // namespace tavlar

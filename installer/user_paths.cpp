/*
 * Asks the desktop's own tool for the desktop folder, then hands the answer to user_folders.
 */
#include "user_paths.h"

#include <QProcess>
#include <QStandardPaths>

namespace installer {

user_folders current_user_folders() {
    QString desktop;
    QProcess tool;
    tool.start(QStringLiteral("xdg-user-dir"), {QStringLiteral("DESKTOP")});
    // A tool that is missing, fails or takes over 5 seconds leaves the name empty, which selects
    // the fallback.
    if (tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        desktop = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    if (desktop.isEmpty())
        desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return user_folders::from_environment(desktop.toStdString());
}

} // namespace installer

/*
 * Composes the path of the proposed archive folder from Qt's standard locations; it only builds
 * the string and neither creates the folder nor checks that it exists.
 */
#include "archive_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace tavlar {

QString default_archive_folder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return QDir(documents).filePath(QStringLiteral("Surel archives")) + QLatin1Char('/');
}

} // namespace tavlar

// One picture of a window for the documentation: tavlar-<name>-<suffix>.png in
// the output folder, its path printed so scripts/screenshots lists it.
#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

#include <cstdio>

inline bool save_picture(QWidget* w, const QString& out, const char* name, const QString& suffix) {
    const QString file = QDir(out).filePath(QStringLiteral("tavlar-%1-%2.png").arg(QLatin1String(name), suffix));
    if (!w->grab().save(file))
        return false;
    std::printf("%s\n", qPrintable(file));
    return true;
}

inline bool save_picture(QWidget* w, const QString& out, const char* name, const char* suffix) {
    return save_picture(w, out, name, QString::fromLatin1(suffix));
}

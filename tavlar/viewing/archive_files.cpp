#include "archive_files.h"

#include "base/message_box.h"
#include "base/qtext.h"

namespace tavlar {

// TODO(archive files): load and save through the library's file exports. Until
// then the user is told plainly that nothing was opened or saved.
QString load_archive_file(const QString& path) {
    show_box(qtext(346) + QStringLiteral("\n") + path, QStringLiteral("Warning"), box_kind::warning);
    return {};
}

QString save_archive_file(const QString& path) {
    show_box(qtext(346) + QStringLiteral("\n") + path, QStringLiteral("Warning"), box_kind::warning);
    return {};
}

} // namespace tavlar

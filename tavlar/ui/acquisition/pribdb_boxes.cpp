/*
 * Runs a caller's directory write and turns a false result or a settings_error into an error box
 * and a false return; other exceptions pass through.
 */
#include "ui/acquisition/pribdb_boxes.h"

#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "base/settings_store.h"

namespace tavlar {

bool directory_write(const std::function<bool()>& write) {
    try {
        if (write())
            return true;
        show_box(qtext(752), QStringLiteral("Error"), box_kind::error);
    } catch (const settings::settings_error& e) {
        show_box(QString::fromStdString(e.what()), QStringLiteral("Error"), box_kind::error);
    }
    return false;
}

} // namespace tavlar

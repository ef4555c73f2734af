#include "xls_reports.h"

#include "base/message_box.h"
#include "base/qtext.h"

namespace tavlar {

// TODO(excel export): build the reports with the workbook writer. Until then the
// user is told plainly that no workbook was written.
void write_belarus_report(const QString& file_name) {
    show_box(qtext(346) + QStringLiteral("\n") + file_name, QStringLiteral("Warning"), box_kind::warning);
}

void write_standard_workbook(const QString& file_name) {
    show_box(qtext(346) + QStringLiteral("\n") + file_name, QStringLiteral("Warning"), box_kind::warning);
}

} // namespace tavlar

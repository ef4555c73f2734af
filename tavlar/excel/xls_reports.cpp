#include "xls_reports.h"

#include "base/message_box.h"
#include "base/qtext.h"
#include "xls_export.h"

#include <QPointer>

namespace tavlar {
namespace {

QPointer<Txls_export>& exporter() {
    static QPointer<Txls_export> e;
    return e;
}

// Without an exporter (no archive model in this build yet) the user is told
// plainly that no workbook was written.
void not_available(const QString& file_name) {
    show_box(qtext(346) + QStringLiteral("\n") + file_name, QStringLiteral("Warning"), box_kind::warning);
}

} // namespace

void set_xls_exporter(Txls_export* e) { exporter() = e; }

void write_belarus_report(const QString& file_name) {
    if (Txls_export* e = exporter()) e->export_belarus(file_name);
    else not_available(file_name);
}

void write_standard_workbook(const QString& file_name) {
    if (Txls_export* e = exporter()) e->export_standard(file_name);
    else not_available(file_name);
}

} // namespace tavlar

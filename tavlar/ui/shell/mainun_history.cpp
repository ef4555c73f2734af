// The main window's "Meter history" entry: its window reads a meter's history
// and the document shows it as it shows an archive file.
#include "mainun.h"

#include "ui/common/qtext.h"
#include "ui/common/shell_state.h"
#include "ui/history/history_form.h"

namespace tavlar {

void Tmainform::history_itemClick() {
    if (!history_form)
        history_form = new thistory_form(
            [this](history::history_view view) {
                doc_.set_report_folder(shell().archive_folder.toStdString());
                const refresh_result result =
                    doc_.show_history_archive(std::move(view.archive), view.description, view.period);
                update_caption();
                show_refreshed(result);
            },
            this);
    history_form->open_for(doc_.arc_present() ? doc_.serial() : 0);
}

QString Tmainform::history_caption() const {
    return qtext(1821) + QString::number(doc_.history_serial().value_or(0));
}

} // namespace tavlar

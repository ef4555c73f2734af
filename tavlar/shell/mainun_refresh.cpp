// The refresh after a download, kept in one place until the archive document
// takes it over: the Parameters page and both archive descriptor objects
// from the held image.
#include "mainun.h"

#include "acquisition/acq_state.h"
#include "acquisition/device_choice.h"
#include "acquisition/job_messages.h"
#include "acquisition/tuning_page.h"
#include "archive_load.h"
#include "base/message_box.h"
#include "device_display.h"

#include <QLineEdit>

namespace tavlar {

void Tmainform::archive_refresh() {
    const loaded_archive a = load_archive(acquisition().archive_slot);
    for (const archive_message& m : a.messages)
        show_box(QString::fromStdString(acquisition_texts().text(m.text)), QString::fromStdString(m.caption),
                 box_kind::error);
    if (a.params_ok) {
        const device_display shown = device_display_values(a.params, acquisition_texts());
        vtot_edit->setText(QString::fromStdString(shown.total_volume));
        dtime_edit->setText(QString::fromStdString(shown.date_time));
        timenar_edit->setText(QString::fromStdString(shown.operating_hours));
        sreda_edit->setText(QString::fromStdString(shown.medium));
    }
    acquisition().device_serial = a.serial > 0 ? a.serial : -1;
    if (device_choice)
        device_choice->device_identity_show();
    if (a.model_ok) {
        current_descriptors().load_image(a.memory_units, a.archive.descriptors());
        current_descriptors().arc_present = true;
        editable_descriptors().load_image(a.memory_units, a.archive.descriptors());
        tunep->redisplay(editable_descriptors());
    }
}

} // namespace tavlar

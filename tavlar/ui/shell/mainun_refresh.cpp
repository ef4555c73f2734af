// The archive configuration page and the acquisition state follow the image
// the document holds.
#include "mainun.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/device_choice.h"
#include "ui/acquisition/tuning_page.h"
#include "archive_document.h"
#include "ui/common/shell_state.h"

#include <QLineEdit>

namespace tavlar {

void Tmainform::take_archive_configuration() {
    const archive_document& doc = doc_;
    if (device_choice) {
        device_choice->set_held_serial(doc.serial() > 0 ? doc.serial() : -1);
        device_choice->device_identity_show();
    }
    if (!doc.arc_present())
        return;
    // The directory's description of this meter goes into the reports.
    doc_.set_description(descr_prib_edit->text().toStdString());
    const loaded_archive& a = doc.archive();
    editable_descriptors().load_image(a.memory_units, a.archive.descriptors());
    tunep->redisplay(editable_descriptors());
}

} // namespace tavlar

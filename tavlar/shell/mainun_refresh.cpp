// Where a download meets the document: the library slot changes owner, and the
// archive configuration page follows the held image.
#include "mainun.h"

#include "acquisition/acq_state.h"
#include "acquisition/tuning_page.h"
#include "archive_document.h"
#include "base/shell_state.h"

namespace tavlar {

void Tmainform::archive_downloaded(uint8_t slot) {
    // The document owns the held image from here on; the acquisition state must
    // not release it again at the next download.
    acquisition().archive_slot = no_archive_slot;
    doc_.set_report_folder(shell().archive_folder.toStdString());
    after_refresh(doc_.take_downloaded_slot(slot));
}

void Tmainform::take_archive_configuration() {
    const archive_document& doc = doc_;
    acquisition().device_serial = doc.serial() > 0 ? doc.serial() : -1;
    if (!doc.arc_present())
        return;
    const loaded_archive& a = doc.archive();
    current_descriptors().load_image(a.memory_units, a.archive.descriptors());
    current_descriptors().arc_present = true;
    editable_descriptors().load_image(a.memory_units, a.archive.descriptors());
    tunep->redisplay(editable_descriptors());
}

} // namespace tavlar

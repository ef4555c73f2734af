// Building the viewer's model from an image held in a library slot: device
// parameters, descriptors, the three block arrays, serial number and events.
#pragma once

#include "archive_events.h"
#include "archive_model.h"
#include "core_texts.h"

#include <surelcom.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavlar {

// A message the caller shows for a failed step (text key and box caption),
// or a note about a good archive (shown as information, not as an error).
struct archive_message {
    text_id text;
    std::string caption;
    bool note = false;
};

struct loaded_archive {
    bool params_ok = false;     // device parameters read and intact
    device_params params{};     // as the library wrote them (zeros where it did not)
    bool model_ok = false;      // descriptors intact: the model below is new (arc_present)
    std::uint8_t memory_units = 0;
    tarchive_g3 archive;
    std::int32_t serial = -1;   // <= 0: the image carries no serial number
    std::vector<ns_event> events;
    std::vector<archive_message> messages; // in the order they arose
};

// Reads everything the views need from the image in `slot`.
loaded_archive load_archive(std::uint8_t slot);

} // namespace tavlar

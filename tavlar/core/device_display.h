// The device parameters of an image as the Parameters page shows them.
#pragma once

#include "core_texts.h"

#include <surelcom.h>

#include <string>

namespace tavlar {

struct device_display {
    std::string total_volume;    // m3 with 2 decimals
    std::string date_time;       // "dd.mm.yyyy h:mm", or "-" when not a valid date
    std::string operating_hours; // hours with 2 decimals
    std::string medium;          // medium name, empty for an unknown code
};

// Display texts of the device parameters.
device_display device_display_values(const device_params& params, const text_source& texts);

} // namespace tavlar

// Reading one meter of a line: the one seam between the fleet reader and the
// acquisition. A reader takes a network address and gives the meter's image
// (held in a library slot) or the failure in the acquisition's own words, so
// the collect run never knows how the line is driven.
#pragma once

#include "core_texts.h"
#include "job.h"
#include "link_target.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavlar::fleet {

// An image held in a library result slot; the slot is released with the object.
class held_image {
public:
    explicit held_image(std::uint8_t slot) : slot_(slot) {}
    ~held_image();
    held_image(held_image&& other) noexcept : slot_(other.slot_) { other.slot_ = no_slot; }
    held_image& operator=(held_image&& other) noexcept;
    held_image(const held_image&) = delete;
    held_image& operator=(const held_image&) = delete;

    std::uint8_t slot() const { return slot_; }
    // The image blocks as received (36 bytes each), and their count.
    std::vector<std::uint8_t> bytes() const;
    std::int32_t blocks() const;

private:
    std::uint8_t slot_;
};

// What one read of one meter gave: the image, or the failure's text.
struct meter_read {
    std::optional<held_image> image;
    std::string error;
};

using meter_reader = std::function<meter_read(std::uint8_t address)>;

// Reads through the acquisition session's network download (one frame per
// Modbus request on one open port); a failure is the session's own text, with
// the port's diagnosis when the port did not open.
meter_reader network_reader(acquire::link_target line, language lang);

} // namespace tavlar::fleet

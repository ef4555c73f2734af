/*
 * Turns a failed meter operation into up to three lines: what the message means, where the meter
 * was asked and what to check. The failure is first sorted by its source, in the order busy
 * refusal, port diagnosis, message, link state, and the result is gathered in one record. That
 * record is then rendered with numbered texts in the requested language, and parts that stay empty
 * produce no line.
 */
#include "failure_advice.h"

#include "base/strings.h"
#include "speed_table.h"
#include "surelcom.h"

#include <string_view>
#include <utility>

namespace tavlar::acquire {
namespace {

// Things to check, in the order the check line names them.
enum check : unsigned {
    carrier = 1u << 0,
    power = 1u << 1,
    cable = 1u << 2,
    port = 1u << 3,
    speed = 1u << 4,
    address = 1u << 5,
    interference = 1u << 6,
    unique_address = 1u << 7,
    adapter = 1u << 8,
    service = 1u << 9,
    carrier_entries = 1u << 10,
};

// check_line walks this array, so its order decides the order of the printed items, whatever order
// the bits were set in. A check without an entry here would be dropped silently.
constexpr std::pair<check, int> check_texts[] = {
    {carrier, 2483},      {power, 2476},          {cable, 2477},   {port, 2478},
    {speed, 2479},        {address, 2480},        {interference, 2482},
    {unique_address, 2481}, {adapter, 2484},      {service, 2485}, {carrier_entries, 2487},
};

std::string text(int id, language lang) { return std::string(lang_text_in(id, std::uint8_t(lang))); }

bool carrier_operation(operation op) {
    return op == operation::carrier_download || op == operation::carrier_list || op == operation::carrier_clear;
}

struct advice {
    bool known = true;        // the failure is one this file explains
    std::string meaning;      // a line on what the message means
    unsigned checks = 0;      // what to check
    bool meter_busy = false;  // the meter asks to be asked again later
    bool place = true;        // the place line is wanted (the port diagnosis names its own)
};

// A direct line that failed without a message: the link state (the
// library's status code) tells where.
advice direct_line_advice(const session_error& e) {
    // A status not listed below gets the broad set of power, cable, port and speed.
    advice a;
    switch (e.link_state) {
    case S5_LINK_NO_ANSWER: a.checks = power | cable | port; break;
    case S5_LINK_CONNECTION_ERROR: a.checks = port | cable; break;
    case S5_LINK_NO_FLASH: a.checks = service; break;
    case S5_LINK_SPEED_ERROR: a.checks = speed | cable; break;
    case S5_LINK_RECEIVE_ERROR: a.checks = cable | interference; break;
    default: a.checks = power | cable | port | speed; break;
    }
    // From a carrier the device that did not answer is the carrier.
    if (carrier_operation(e.what) && (a.checks & power))
        a.checks = (a.checks & ~unsigned(power)) | carrier;
    // As an example, no answer gives power, cable and port (2+4+8 = 14); for a carrier operation
    // this becomes carrier, cable and port (1+4+8 = 13). States without the power bit stay
    // unchanged.
    return a;
}

// Dereferences e.message, so it must be set; advice_of tests that before calling.
advice message_advice(const session_error& e, language lang) {
    advice a;
    const job_message& m = *e.message;
    const bool network = e.target.network;
    const bool from_carrier = carrier_operation(e.what);
    switch (m.text) {
    case text_id::acq_no_communication:
        a.checks = power | cable | port | speed | (network ? address : 0u);
        break;
    case text_id::acq_connection_error:
        a.checks = (from_carrier ? carrier : power) | cable | port | speed;
        break;
    case text_id::acq_exchange_error:
    case text_id::acq_checksum:
    case text_id::acq_frame_size:
        // On a shared line two devices with the same address can answer at once and garble the
        // frame, so a network failure also asks for a unique address.
        a.checks = cable | interference | (network ? unique_address : 0u);
        break;
    case text_id::acq_modbus_error: {
        // `known` stays true here, so the place line is still shown, without a meaning or a check
        // line.
        if (!m.exception_code)
            return a; // the message names the code; no more to say
        const std::uint8_t code = *m.exception_code;
        a.meaning = text(2463, lang) + std::to_string(code) + ": " + modbus_exception_meaning(code, lang) + ".";
        // Codes 5 and 6 leave the checks empty, and the request to ask again later takes the place
        // of the check line.
        if (code == 5 || code == 6)
            a.meter_busy = true;
        else if (code == 4 || code == 8)
            a.checks = service;
        else
            a.checks = address; // the device at this address does not serve the request
        break;
    }
    case text_id::acq_address_mismatch:
        if (m.reply_address)
            a.meaning = text(2471, lang) + std::to_string(*m.reply_address) + text(2472, lang) +
                        std::to_string(e.target.net_address) + ".";
        a.checks = address | unique_address;
        break;
    case text_id::acq_wrong_type:
        if (m.device_type)
            a.meaning = text(2473, lang) + std::to_string(*m.device_type) + text(2474, lang);
        // Off the network no check is set, so the advice ends with the place line.
        a.checks = network ? address : 0u;
        break;
    case text_id::acq_flash_error:
    case text_id::acq_read_error: a.checks = service; break;
    case text_id::acq_line_lost: a.checks = adapter | cable; break;
    case text_id::acq_carrier_no_entry: a.checks = carrier_entries; break;
    // Clearing `known` makes failure_advice return empty text, so the message stands alone.
    default: a.known = false; break;
    }
    return a;
}

advice advice_of(const session_error& e, language lang) {
    if (e.refused_busy) {
        advice none;
        none.known = false;
        return none;
    }
    // Tested before the message, so a port diagnosis wins when both are present. The adapter is
    // added to the checks when the port was not found.
    if (e.port) {
        advice a;
        a.place = false;
        a.checks = port | (e.port->state == S5_PORT_NOT_FOUND ? adapter : 0u);
        return a;
    }
    return e.message ? message_advice(e, lang) : direct_line_advice(e);
}

// "Порт COM1 (/dev/ttyUSB0), 9600 бит/с, сеть RS-485, адрес прибора 7."
std::string place_line(const session_error& e, language lang) {
    const link_target& t = e.target;
    std::string line = text(2464, lang) + port_name(t.port_index);
    if (!e.device.empty())
        line += " (" + e.device + ")";
    line += ", " + std::to_string(speed_bits(t.speed_index)) + text(2465, lang);
    // The carrier test comes before the network test, so a carrier operation shows no meter
    // address even if the target is marked as network.
    if (carrier_operation(e.what)) {
        line += text(2469, lang);
        // 255 stands for no chosen entry and is not printed as a number.
        if (e.what == operation::carrier_download && t.carrier_entry && *t.carrier_entry != 255)
            line += text(2470, lang) + std::to_string(*t.carrier_entry);
    } else if (t.network) {
        line += text(2467, lang) + std::to_string(t.net_address);
        // Address 0 means any meter, so the bare number gets an explaining text.
        if (t.net_address == 0)
            line += text(2468, lang);
    } else {
        line += text(2466, lang);
    }
    return line + ".";
}

std::string check_line(unsigned checks, language lang) {
    std::string line;
    for (const auto& [item, id] : check_texts) {
        if (!(checks & item))
            continue;
        // The lead-in text doubles as the first separator: cable and port give the lead-in, cable,
        // a comma, port and the closing full stop. With no bits set the line stays empty, without
        // a stray full stop.
        line += (line.empty() ? text(2475, lang) : std::string(", ")) + text(id, lang);
    }
    return line.empty() ? line : line + ".";
}

} // namespace

std::string modbus_exception_meaning(std::uint8_t code, language lang) {
    switch (code) {
    case 1: return text(2452, lang);
    case 2: return text(2453, lang);
    case 3: return text(2454, lang);
    case 4: return text(2455, lang);
    case 5: return text(2456, lang);
    case 6: return text(2457, lang);
    case 7: return text(2458, lang);
    case 8: return text(2459, lang);
    case 10: return text(2460, lang);
    case 11: return text(2461, lang);
    // Code 9 has no case of its own and falls here along with 0 and everything above 11.
    default: return text(2462, lang);
    }
}

std::string failure_advice(const session_error& error, language lang) {
    const advice a = advice_of(error, lang);
    if (!a.known)
        return {};
    std::string out;
    const auto add = [&out](const std::string& line) {
        // Skipping empty parts keeps blank lines out: a direct line that failed without a message
        // has no meaning, so its text starts with the place line.
        if (line.empty())
            return;
        if (!out.empty())
            out += '\n';
        out += line;
    };
    add(a.meaning);
    if (a.place)
        add(place_line(error, lang));
    add(a.meter_busy ? text(2486, lang) : check_line(a.checks, lang));
    return out;
}

} // namespace tavlar::acquire

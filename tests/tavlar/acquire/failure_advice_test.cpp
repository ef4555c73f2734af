// The lines after a failed operation's message: what it means, where the meter
// was asked, what to check. The failures themselves come from the simulator in
// the window tests; here each kind of failure maps to its lines.
#include "failure_advice.h"

#include "surelcom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tavlar::acquire;
using tavlar::language;
using tavlar::text_id;

// Builds a session_error as a failed job would leave it. Port index 1 is shown as COM2 and speed
// index 4 as 9600 bit/s, which is why those appear in the expected lines. Fields without a
// parameter, such as the link state or the carrier entry, are set by the caller afterwards.
session_error failure(operation what, std::optional<job_message> message, bool network = false,
                      std::uint8_t address = 0) {
    session_error e;
    e.what = what;
    e.message = std::move(message);
    e.target.port_index = 1;
    e.target.speed_index = 4;
    e.target.network = network;
    e.target.net_address = address;
    e.device = "/dev/ttyUSB0";
    return e;
}

// The codes a meter or carrier sent travel inside the message, and each is optional: an empty one
// means that the failure had no such value, and the advice then has no line about it.
job_message with_code(text_id id, std::optional<std::uint8_t> exception, std::optional<std::uint8_t> reply,
                      std::optional<std::uint8_t> type) {
    job_message m(id);
    m.exception_code = exception;
    m.reply_address = reply;
    m.device_type = type;
    return m;
}

// The advice has up to three lines, joined by newlines with none at the end: what a code means,
// where the meter was asked, and what to check. Lines that do not apply are dropped, so the result
// can also be empty.
TEST(FailureAdvice, EachFailureSaysWhatItMeansWhereAndWhatToCheck) {
    const std::string direct = "Port COM2 (/dev/ttyUSB0), 9600 bit/s, direct connection.";
    const std::string net7 = "Port COM2 (/dev/ttyUSB0), 9600 bit/s, RS-485 network, meter address 7.";
    struct row {
        const char* name;
        session_error error;
        std::string expected;
    };
    // Without a message the link state alone selects the advice: 2 means that nothing answered,
    // which points to power and port, while 9 means that a transfer broke off, which points to
    // interference and speed.
    session_error silent = failure(operation::direct_download, std::nullopt);
    silent.link_state = 2;
    session_error broken = failure(operation::direct_download, std::nullopt);
    broken.link_state = 9;
    session_error carrier_silent = failure(operation::carrier_download, std::nullopt);
    carrier_silent.link_state = 2;
    carrier_silent.target.carrier_entry = 3;
    // The type code 55 goes into the explanation, and no check line follows because nothing on the
    // line is at fault.
    session_error foreign = failure(operation::carrier_download, with_code(text_id::acq_wrong_type, {}, {}, 55));
    foreign.target.carrier_entry = 1;
    session_error no_port = failure(operation::direct_download, std::nullopt);
    // With a port diagnosis the line about the place is left out and only the checks remain.
    no_port.port = port_diagnosis{S5_PORT_NOT_FOUND, "COM2", "/dev/ttyUSB0"};
    // Address 0 accepts a reply from any meter, so the text says that the reply's address is not
    // checked, and the advice warns of two devices sharing an address instead of questioning the
    // chosen one.
    session_error any_address = failure(operation::network_download, job_message(text_id::acq_checksum), true, 0);
    session_error refused = failure(operation::direct_download, std::nullopt);
    // A start refused because the line is in use never reached the meter, so there is no advice to
    // give.
    refused.refused_busy = true;

    // The exception code steers the last line: 4 blames the meter itself, 6 asks for another try
    // in a few seconds, and 1 or the undefined 99 point to the network address. The row with
    // config_not_written expects nothing, as that message already says what to do.
    const std::vector<row> rows = {
        {"silent meter", silent,
         direct + "\nCheck: the meter's power, the cable and its connectors, the chosen port."},
        {"line broke mid-download", broken,
         direct + "\nCheck: the cable and its connectors, interference on the line (try a lower speed)."},
        {"silent carrier", carrier_silent,
         "Port COM2 (/dev/ttyUSB0), 9600 bit/s, portable storage device, archive № 3.\n"
         "Check: the carrier's connection and power, the cable and its connectors, the chosen port."},
        {"no reply on RS-485", failure(operation::network_download, job_message(text_id::acq_no_communication), true, 7),
         net7 + "\nCheck: the meter's power, the cable and its connectors, the chosen port, the line speed, "
                "the meter's network address."},
        {"device failure", failure(operation::network_download, with_code(text_id::acq_modbus_error, 4, {}, {}), true, 7),
         "Modbus exception 4: server device failure.\n" + net7 + "\nCheck: the meter itself (call the service)."},
        {"illegal function", failure(operation::config_read, with_code(text_id::acq_modbus_error, 1, {}, {}), true, 7),
         "Modbus exception 1: illegal function.\n" + net7 + "\nCheck: the meter's network address."},
        {"busy meter", failure(operation::clock_write, with_code(text_id::acq_modbus_error, 6, {}, {})),
         "Modbus exception 6: server device busy.\n" + direct + "\nThe meter is busy: try again in a few seconds."},
        {"undefined code", failure(operation::network_download, with_code(text_id::acq_modbus_error, 99, {}, {}), true, 7),
         "Modbus exception 99: a code the protocol does not define.\n" + net7 + "\nCheck: the meter's network address."},
        {"another address answered",
         failure(operation::network_download, with_code(text_id::acq_address_mismatch, {}, 12, {}), true, 7),
         "The reply came from address 12 instead of 7.\n" + net7 +
             "\nCheck: the meter's network address, that no other device has the same address."},
        {"carrier entry of another type", foreign,
         "This is an archive of another type of device (type code 55; a Surel-5 meter has 71): this archive "
         "cannot be read.\nPort COM2 (/dev/ttyUSB0), 9600 bit/s, portable storage device, archive № 1."},
        {"damaged frame from any address", any_address,
         "Port COM2 (/dev/ttyUSB0), 9600 bit/s, RS-485 network, meter address 0 (the reply's address is not "
         "checked).\nCheck: the cable and its connectors, interference on the line (try a lower speed), that no "
         "other device has the same address."},
        {"port missing", no_port, "Check: the chosen port, that the port's adapter is plugged in."},
        {"line busy", refused, ""},
        {"a message that says it all", failure(operation::config_write, job_message(text_id::acq_config_not_written)),
         ""},
    };
    for (const row& r : rows) {
        // Names the row in the output of a failed comparison, since all rows share one
        // expectation.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(failure_advice(r.error, language::english), r.expected);
    }
}

// The Russian text is built from the same parts in the same order, down to the newlines. Exception
// 2 on the network leaves only the meter's address to check, as code 1 does in the English rows.
TEST(FailureAdvice, RussianLinesReadAsRussian) {
    const session_error e =
        failure(operation::network_download, with_code(text_id::acq_modbus_error, 2, {}, {}), true, 7);
    EXPECT_EQ(failure_advice(e, language::russian),
              "Исключение Modbus 2: недопустимый адрес данных.\n"
              "Порт COM2 (/dev/ttyUSB0), 9600 бит/с, сеть RS-485, адрес прибора 7.\n"
              "Проверьте: сетевой адрес прибора.");
}

} // namespace

// The session's link target parser and its error value: every operation
// given a port that cannot open ends with the port's own diagnosis.
#include "acquire_support.h"
#include "acquisition_session.h"
#include "config_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace tavlar::acquire;
using namespace acquire_test;

// Ports are accepted as a name or a bare number and become an index from zero, so COM1 is 0 and 6
// is 5. Speeds also become an index.
TEST(LinkTargetParser, AcceptsOnlyWholeValues) {
    EXPECT_EQ(parse_port("COM1"), 0);
    EXPECT_EQ(parse_port("6"), 5);
    EXPECT_EQ(parse_speed("57600"), 7);
    EXPECT_EQ(parse_address("0"), 0);
    EXPECT_EQ(parse_address("99"), 99);
    EXPECT_EQ(parse_carrier_entry("255"), 255);
    EXPECT_FLOAT_EQ(parse_timeout("0.1"), 0.1f);
    EXPECT_FLOAT_EQ(parse_timeout("2"), 2.0f);
    EXPECT_EQ(parse_device("/dev/pts/3"), "/dev/pts/3");

    // Pairs a text with the parser that must refuse it. The lambdas drop the result, which lets
    // parsers of different return types share one table. The texts cover trailing characters,
    // spaces, signs, empty input and values just out of range. The words nan and inf are listed
    // because the standard float conversions accept them.
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> refused = {
        {"COM3x", [](const std::string& t) { parse_port(t); }},
        {"COM7", [](const std::string& t) { parse_port(t); }},
        {"COM", [](const std::string& t) { parse_port(t); }},
        {" COM1", [](const std::string& t) { parse_port(t); }},
        {"9601", [](const std::string& t) { parse_speed(t); }},
        {"9600 ", [](const std::string& t) { parse_speed(t); }},
        {"", [](const std::string& t) { parse_address(t); }},
        {"100", [](const std::string& t) { parse_address(t); }},
        {"-1", [](const std::string& t) { parse_address(t); }},
        {"+5", [](const std::string& t) { parse_address(t); }},
        {"12a", [](const std::string& t) { parse_address(t); }},
        {"256", [](const std::string& t) { parse_carrier_entry(t); }},
        {"0.1xyz", [](const std::string& t) { parse_timeout(t); }},
        {"-5", [](const std::string& t) { parse_timeout(t); }},
        {"0", [](const std::string& t) { parse_timeout(t); }},
        {"nan", [](const std::string& t) { parse_timeout(t); }},
        {"inf", [](const std::string& t) { parse_timeout(t); }},
        {"1e9", [](const std::string& t) { parse_timeout(t); }},
        {"", [](const std::string& t) { parse_timeout(t); }},
        {"", [](const std::string& t) { parse_device(t); }},
    };
    for (const auto& [text, parse] : refused)
        EXPECT_THROW(parse(text), link_value_error) << '"' << text << '"';
    // This block checks only the wording and would pass if nothing were thrown. That the text is
    // refused at all is proved by the first row of the table above.
    try {
        parse_port("COM3x");
    } catch (const link_value_error& e) {
        EXPECT_STREQ(e.what(), "takes COM1..COM6, not \"COM3x\"");
    }
}

namespace {

// An operation by name. The function starts it on the given session and returns whether it was
// started.
struct operation_case {
    const char* name;
    std::function<bool(acquisition_session&)> start;
};

// The error test below runs exactly this list, so an operation added to the session is covered
// only after it gets a row here. The static table is built once, on the first call.
const std::vector<operation_case>& every_operation() {
    static const std::vector<operation_case> cases = {
        {"direct download", [](acquisition_session& s) { return s.start_direct_download(); }},
        {"carrier download", [](acquisition_session& s) { return s.start_carrier_download(); }},
        {"network download", [](acquisition_session& s) { return s.start_network_download(); }},
        {"carrier list", [](acquisition_session& s) { return s.start_carrier_list(); }},
        {"carrier clear", [](acquisition_session& s) { return s.start_carrier_clear(); }},
        {"config read", [](acquisition_session& s) { return s.start_config_read(); }},
        {"config write", [](acquisition_session& s) { return s.start_config_write(tarcdescr_i{}.write_block()); }},
        {"clock", [](acquisition_session& s) { return s.start_clock_write(); }},
        {"current values", [](acquisition_session& s) { return s.start_current_values(); }},
        {"scan", [](acquisition_session& s) { return s.start_commutator_scan(); }},
        {"modem", [](acquisition_session& s) { return s.start_modem_command("ATZ"); }},
    };
    return cases;
}

} // namespace

TEST(SessionError, EveryOperationCarriesThePortDiagnosis) {
    surel::test::scoped_config_dir files;
    const std::string regular = files.path() + "/plain-file";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a session tries to open it as a port.
    std::ofstream(regular) << "not a port";
    struct port_case {
        std::string device;
        const char* english;
        const char* russian;
    };
    // Three ways to be no port: a missing path, a regular file, and a character device that is not
    // a serial line.
    const std::vector<port_case> ports = {
        {"/nonexistent", "no such device", "нет такого устройства"},
        {regular, "not a serial device", "не последовательный порт"},
        {"/dev/null", "not a serial device", "не последовательный порт"},
    };
    for (const port_case& p : ports) {
        for (const operation_case& op : every_operation()) {
            SCOPED_TRACE(std::string(op.name) + " on " + p.device);
            // A new session for each of the 33 combinations, so an error left by one operation
            // cannot pass for that of the next.
            acquisition_session session;
            link_target t;
            // Index 2 supplies the name COM3 in the message, while the device path decides what is
            // opened.
            t.port_index = 2;
            t.device = p.device;
            t.timeout = 0.2f;
            session.set_target(t);
            // Starting succeeds even though the port cannot open; the failure is reported later,
            // through wait().
            ASSERT_TRUE(op.start(session));
            EXPECT_EQ(session.wait().phase, job_phase::failed);
            ASSERT_TRUE(session.error());
            // Both levels are optional and are read below, so each is asserted first.
            ASSERT_TRUE(session.error()->port);
            const std::string en = session.error()->text(english_texts(), tavlar::language::english);
            // rfind with position 0 tests for a prefix: the message must begin with the port name,
            // the device and the diagnosis, and may go on after that.
            EXPECT_EQ(en.rfind("COM3 (" + p.device + "): " + p.english, 0), 0u) << en;
            const tavlar::builtin_texts russian(tavlar::language::russian);
            const std::string ru = session.error()->text(russian, tavlar::language::russian);
            EXPECT_NE(ru.find(p.russian), std::string::npos) << ru;
            // A failed job must leave the session idle, with no image waiting to be collected.
            EXPECT_FALSE(session.busy());
            EXPECT_FALSE(session.image_waiting());
        }
    }
}

TEST(SessionError, ConfigReadResultStaysWithTheSession) {
    surel::test::meter_on_pty meter({"--memory-code", "3"});
    acquisition_session session;
    session.set_target(at_speed(7));
    ASSERT_TRUE(session.start_config_read());
    // The configuration is read only after the job has ended successfully, hence the wait and the
    // assertion before config().
    const job_report r = session.wait();
    ASSERT_EQ(r.phase, job_phase::succeeded) << message_text(r);
    // Memory code 3 means three units of 1024 blocks with 32 data bytes each: 3 * 32768 = 98304
    // bytes.
    EXPECT_EQ(session.config().mem_size, 96 * 1024);
    EXPECT_FALSE(session.error());
}

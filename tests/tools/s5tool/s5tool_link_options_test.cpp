// The link options every meter command shares: one strict parser, and one
// port diagnosis whatever the command when the port cannot open.
#include "config_dir.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <fstream>

using surel::test::run_program;

namespace {

// Every meter command, with what it needs besides the port.
const std::vector<std::vector<std::string>>& meter_commands() {
    // The first word of each entry is the command's name, which the tests use to look up messages
    // and help. The list is built once and handed out as a constant, so callers copy an entry
    // before adding options to it.
    static const std::vector<std::vector<std::string>> commands = {
        {"download", "--quiet"},
        {"download", "--address", "3", "--quiet"},
        {"download", "--carrier-entry", "1", "--quiet"},
        {"config", "read"},
        {"config", "write", "--day-months", "1", "--hour-days", "1", "--minute-hours", "1", "--yes"},
        {"clock", "set"},
        {"clock", "set", "--address", "4"},
        {"curvals"},
        {"carrier", "list"},
        {"carrier", "clear", "--yes"},
        {"scan", "--quiet"},
        {"at", "ATZ"},
    };
    return commands;
}

} // namespace

// Runs every command against three kinds of unusable device: a path that does not exist, an
// ordinary file and a device that is not a serial line. The exit status is 1 because the command
// line is right and only the port fails.
TEST(S5toolLinkOptions, EveryMeterCommandGivesThePortsOwnDiagnosis) {
    surel::test::scoped_config_dir config;
    const std::string regular = config.path() + "/plain-file";
    std::ofstream(regular) << "not a port";
    const std::vector<std::pair<std::string, std::string>> ports = {
        {"/nonexistent", "no such device"},
        {regular, "not a serial device"},
        {"/dev/null", "not a serial device"},
    };
    for (const auto& [device, diagnosis] : ports) {
        for (std::vector<std::string> args : meter_commands()) {
            const std::string name = args.front();
            // --timeout and its value must stay last in this list, because the scan case below
            // removes exactly the last two arguments.
            args.insert(args.end(), {"--port", "COM2", "--device", device, "--timeout", "0.2"});
            if (name == "scan")
                args.erase(args.end() - 2, args.end()); // its --timeout is the probes' gap
            SCOPED_TRACE(testing::PrintToString(args));
            const auto r = run_program(S5TOOL_PATH, args, config.path());
            EXPECT_EQ(r.status, 1) << r.err;
            // The expected line is made of the command's name, the port, the device in brackets
            // and the diagnosis. Only the name may differ between commands, so a command with its
            // own wording for a bad port fails here.
            EXPECT_NE(r.err.find("s5tool " + name + ": COM2 (" + device + "): " + diagnosis), std::string::npos)
                << r.err;
        }
        // The auto-load names its port in its argument and shows the same line.
        const auto r = run_program(S5TOOL_PATH, {"autoload", "2,9600,x,x,x,x,1," + config.path(), "--device", device},
                                   config.path());
        EXPECT_EQ(r.status, 1) << r.out;
        // Unlike the other commands, the auto-load is expected to show the line on standard
        // output, and the command name in front of it is not checked.
        EXPECT_NE(r.out.find("COM2 (" + device + "): " + diagnosis), std::string::npos) << r.out;
    }
}

TEST(S5toolLinkOptions, LaxValuesAreRefusedByEveryCommand) {
    surel::test::scoped_config_dir config;
    // Each entry pairs the options to add with the name the error must mention. The value -5 is
    // given in both spellings, because as a separate word it could be mistaken for an option of
    // its own.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--timeout", "0.1xyz"}, "--timeout"},
        {{"--timeout", "-5"}, "--timeout"},
        {{"--timeout=-5"}, "--timeout"},
        {{"--timeout", "nan"}, "--timeout"},
        {{"--timeout", "0"}, "--timeout"},
        {{"--port", "COM3x"}, "--port"},
        {{"--port", "COM7"}, "--port"},
        {{"--speed", "9601"}, "--speed"},
        {{"--device", ""}, "--device"},
        {{"--lang", "de"}, "--lang"},
        {{"--no-such-option"}, "--no-such-option"},
    };
    for (std::vector<std::string> command : meter_commands()) {
        for (const auto& [options, named] : refused) {
            if (command.front() == "scan" && (named == "--timeout" || named == "--speed"))
                continue; // the scan has no line time-out or speed
            std::vector<std::string> args = command;
            // The device does not exist, so a command that got as far as opening it would end with
            // 1. A status of 2 proves that the options were checked first. The bad options come
            // last, so the empty --device follows a filled one.
            args.insert(args.end(), {"--device", "/nonexistent"});
            args.insert(args.end(), options.begin(), options.end());
            SCOPED_TRACE(testing::PrintToString(args));
            const auto r = run_program(S5TOOL_PATH, args, config.path());
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
            // The usage text must be that of the command that was run, not the general help.
            EXPECT_NE(r.err.find("Usage: s5tool " + command.front()), std::string::npos) << "help follows: " << r.err;
        }
    }
    // These mistakes belong to single commands, so only the status is checked. The numbers lie
    // just outside their ranges: addresses end at 99 and carrier entries at 255. The first list
    // spells out its type because the loop deduces the element type from it; the others are
    // converted to it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"clock", "set", "--address", ""}, {"download", "--address", "100"},
          {"download", "--address", "1", "--carrier-entry", "2"}, {"config", "read", "trailing"},
          {"download", "--carrier-entry", "256"}, {"scan", "--timeout", "1.5"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(run_program(S5TOOL_PATH, args, config.path()).status, 2);
    }
}

TEST(S5toolLinkOptions, HelpComesFromTheOptionDefinitions) {
    surel::test::scoped_config_dir config;
    for (const std::vector<std::string>& command : meter_commands()) {
        const auto r = run_program(S5TOOL_PATH, {"help", command.front()}, config.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("--device"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--lang"), std::string::npos) << r.out;
        // Help can be asked for in two ways, and the texts are compared as a whole, so neither way
        // can have a copy of its own that falls behind.
        const auto asked = run_program(S5TOOL_PATH, {command.front(), "--help"}, config.path());
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.out, r.out) << "one help, however asked";
    }
}

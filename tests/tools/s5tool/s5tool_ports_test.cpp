// s5tool ports: a port set to a pseudo-terminal is listed with it, from the
// file, in the next run; a wrong port or path is a usage error.
#include "config_dir.h"
#include "run_program.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(S5toolPorts, SetStoresThePortsDeviceForLaterRuns) {
    surel::test::scoped_config_dir dir;
    surel::test::sim_process sim;
    const std::filesystem::path work = dir.path();

    auto set = surel::test::run_program(S5TOOL_PATH, {"ports", "set", "COM3", sim.pty_path()}, work);
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "COM3 \u2014 " + sim.pty_path() + "\n");

    auto list = surel::test::run_program(S5TOOL_PATH, {"ports"}, work);
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.substr(0, list.out.find("\n\n") + 1),
              "COM1 \u2014 /dev/ttyS0\nCOM2 \u2014 /dev/ttyS1\nCOM3 \u2014 " + sim.pty_path() +
                  "\nCOM4 \u2014 /dev/ttyS3\nCOM5 \u2014 /dev/ttyS4\nCOM6 \u2014 /dev/ttyS5\n");
    EXPECT_NE(list.out.find("Serial devices on this machine:"), std::string::npos);

    // The meter answers on the stored port in a run that names no device.
    auto info = surel::test::run_program(S5TOOL_PATH, {"curvals", "--port", "COM3", "--speed", "2400"}, work);
    EXPECT_EQ(info.status, 0) << info.out << info.err;
}

TEST(S5toolPorts, MistakesAreUsageErrors) {
    surel::test::scoped_config_dir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"ports", "set", "COM7", "/dev/ttyUSB0"},
                                                {"ports", "set", "COM1", "ttyUSB0"},
                                                {"ports", "set", "COM1"},
                                                {"ports", "extra"}}) {
        auto r = surel::test::run_program(S5TOOL_PATH, args, dir.path());
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

} // namespace

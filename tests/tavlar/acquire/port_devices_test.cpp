// A port's device stored in surelcom.ini: other lines stay, the library reads
// the stored line, and a meter answers through it on a pseudo-terminal.
#include "port_devices.h"

#include "config_dir.h"
#include "sim_process.h"
#include "surelcom.h"

#include <surel_files/file_error.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace acq = tavlar::acquire;

namespace {

std::string ini_text(const surel::test::scoped_config_dir& dir) {
    std::ifstream in(dir.path() + "/surelcom.ini");
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PortDevices, StoringReplacesOnlyThatPortsLine) {
    surel::test::scoped_config_dir dir;
    dir.add_ini_line("trace=/tmp/x.trace");
    dir.add_ini_line("COM2=/dev/ttyUSB9");
    dir.add_ini_line("prib485s5_0_name=12 boiler");
    dir.add_ini_line(" COM2 = /dev/old");   // a second line the library never reads
    dir.add_ini_line("COM21=/dev/not-a-port");

    acq::store_port_device(1, "/dev/serial/by-id/usb-A-if00-port0");
    EXPECT_EQ(ini_text(dir), "trace=/tmp/x.trace\nCOM2=/dev/serial/by-id/usb-A-if00-port0\n"
                             "prib485s5_0_name=12 boiler\nCOM21=/dev/not-a-port\n");
    EXPECT_EQ(acq::port_caption(1), "COM2 \u2014 /dev/serial/by-id/usb-A-if00-port0");

    acq::store_port_device(4, "/dev/ttyACM0"); // a port without a line gets one at the end
    EXPECT_EQ(acq::port_device(4), "/dev/ttyACM0");

    acq::store_port_device(1, ""); // back to the default
    EXPECT_EQ(ini_text(dir), "trace=/tmp/x.trace\nprib485s5_0_name=12 boiler\nCOM21=/dev/not-a-port\n"
                             "COM5=/dev/ttyACM0\n");
    EXPECT_EQ(acq::port_device(1), "/dev/ttyS1");
    acq::store_port_device(4, "");
}

TEST(PortDevices, PathsTheFileCannotHoldAreRefusedAndNothingIsWritten) {
    surel::test::scoped_config_dir dir;
    dir.add_ini_line("COM1=/dev/ttyUSB0");
    const std::string before = ini_text(dir);
    for (const std::string& bad : std::vector<std::string>{"/dev/tty\nCOM2=/dev/x", " /dev/ttyUSB1", "/dev/ttyUSB1 ", "ttyUSB1",
                                  "/" + std::string(300, 'a')})
        EXPECT_THROW(acq::store_port_device(0, bad), std::invalid_argument) << bad;
    EXPECT_THROW(acq::store_port_device(6, "/dev/ttyUSB0"), std::invalid_argument);
    EXPECT_EQ(ini_text(dir), before);
    EXPECT_EQ(acq::port_device(0), "/dev/ttyUSB0");
}

TEST(PortDevices, AFileThatCannotBeReadIsAnErrorAndStaysAsItWas) {
    surel::test::scoped_config_dir dir;
    std::filesystem::remove(dir.path() + "/surelcom.ini");
    std::filesystem::create_directory(dir.path() + "/surelcom.ini");
    EXPECT_THROW(acq::store_port_device(0, "/dev/ttyUSB0"), surel::files::file_error);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/surelcom.ini"));
}

TEST(PortDevices, TheMeterAnswersThroughTheStoredLineInLaterRuns) {
    surel::test::scoped_config_dir dir;
    surel::test::sim_process sim;
    acq::store_port_device(2, sim.pty_path());
    // A later run has no process mapping: only the file tells the library.
    s5_map_port_device(2, nullptr);
    EXPECT_EQ(acq::port_device(2), sim.pty_path());
    s5_set_port(2, 48);
    uint8_t ok = 0;
    EXPECT_EQ(s5_get_type(&ok), 5);
    EXPECT_EQ(ok, 1);
    acq::store_port_device(2, "");
}

} // namespace

// The serial devices offered for a port, from a laid-out /dev and /sys whose
// device nodes are links to a real pseudo-terminal.
#include "serial_devices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tavlar::acquire::list_serial_devices;

namespace {

// The links need a target that is a real character device, and a pseudo-terminal supplies one
// without hardware. If any step of opening fails, path stays empty, so a test has to check it
// before linking to it.
struct pty_pair {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    std::string path;
    pty_pair() {
        // The slave side can be opened only after both calls have succeeded. The name that ptsname
        // returns lies in storage a later call may overwrite, so it is copied into path at once.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = ::ptsname(master);
    }
    ~pty_pair() { ::close(master); }
};

// The process id in the folder name keeps test programs running at the same time apart. A tree
// left by an earlier run with the same id is removed first.
struct fake_root {
    fs::path root = fs::temp_directory_path() / ("serial_devices_" + std::to_string(::getpid()));
    fake_root() {
        fs::remove_all(root);
        fs::create_directories(root / "dev/serial/by-id");
    }
    ~fake_root() { fs::remove_all(root); }
    // A symlink stores its target unchecked, which is how the test can lay out a stale one. The
    // parent folder must exist already.
    void link(const std::string& name, const std::string& to) { fs::create_symlink(to, root / name); }
    void write(const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }
    std::string at(const std::string& name) const { return (root / name).string(); }
};

TEST(SerialDevices, StableNamesFirstThenKernelNamesThatAreDevices) {
    // Declared before the fake root, so it is destroyed after it: the links are gone before the
    // master closes.
    pty_pair pty;
    ASSERT_FALSE(pty.path.empty());
    fake_root r;
    r.link("dev/serial/by-id/usb-Maker_Adapter_A1-if00-port0", pty.path);
    r.link("dev/serial/by-id/usb-Gone_Adapter-if00-port0", r.at("dev/ttyUSB5")); // stale: no ttyUSB5
    r.link("dev/ttyUSB10", pty.path);
    r.link("dev/ttyUSB2", pty.path);
    r.link("dev/ttyACM0", pty.path);
    r.write("dev/ttyUSB3", "a plain file is no device");
    r.link("dev/ttyS0", pty.path);
    r.link("dev/ttyS1", pty.path);
    r.write("sys/class/tty/ttyS0/type", "4\n");
    r.write("sys/class/tty/ttyS1/type", "0\n"); // the kernel knows no UART there
    r.link("dev/ttyprintk", pty.path);          // not a serial line name

    const auto found = list_serial_devices(r.root.string());
    std::vector<std::string> paths;
    for (const auto& d : found)
        paths.push_back(d.path);
    // The ttyUSB names come in order of their number: 2 precedes 10, although it was linked later
    // and plain text order would put "ttyUSB10" first.
    EXPECT_EQ(paths, (std::vector<std::string>{r.at("dev/serial/by-id/usb-Maker_Adapter_A1-if00-port0"),
                                               r.at("dev/ttyUSB2"), r.at("dev/ttyUSB10"), r.at("dev/ttyACM0"),
                                               r.at("dev/ttyS0")}));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].target, fs::canonical(pty.path).string());
    EXPECT_EQ(tavlar::acquire::device_caption(found[0]), found[0].path + " -> " + found[0].target);
    EXPECT_EQ(tavlar::acquire::device_caption(found[1]), found[1].path);
}

TEST(SerialDevices, MissingFoldersGiveAnEmptyList) {
    const fs::path nowhere = fs::temp_directory_path() / "serial_devices_no_such_root";
    fs::remove_all(nowhere);
    EXPECT_TRUE(list_serial_devices(nowhere.string()).empty());
}

} // namespace

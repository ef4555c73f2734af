// The library over a program's life: the settings file appears when the
// library is loaded, and a scan still running when the library goes away (at
// exit) is stopped and joined first.
#include "com.h"
#include "config_dir.h"
#include "sim_process.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef SURELCOM_SO
#error "SURELCOM_SO must name the shared library"
#endif

namespace {

using surel::test::scoped_config_dir;
using surel::test::sim_process;
using clock_type = std::chrono::steady_clock;

TEST(CommutLifetime, LoadingTheLibraryCreatesTheSettingsFile) {
    scoped_config_dir dir;
    const std::string ini = dir.path() + "/surelcom.ini";
    ASSERT_FALSE(std::filesystem::exists(ini));
    void* library = dlopen(SURELCOM_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_TRUE(std::filesystem::exists(ini));
    EXPECT_EQ(std::filesystem::file_size(ini), 0u);
    dlclose(library);
}

TEST(CommutLifetime, ExitDuringAScanStopsAndJoinsIt) {
    scoped_config_dir dir;
    sim_process sim({"--mode", "commut", "--commut-meters", "5"});
    dir.map_port(1, sim.pty_path());

    const auto start = clock_type::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Registered before the scan state exists, so it runs after the library's
        // own clean-up: by then the scan must have ended and closed the port.
        std::atexit([] { _exit(s5_comwork_finished() == 1 && !surel::com::port_is_open() ? 0 : 4); });
        s5commut_scan(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // waiting on channel 0, which is silent
        std::exit(s5_comwork_finished() == 0 ? 0 : 3);
    }
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && clock_type::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the process did not end while its scan ran";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(clock_type::now() - start, std::chrono::milliseconds(1500));
}

} // namespace

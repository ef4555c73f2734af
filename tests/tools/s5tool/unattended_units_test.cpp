// The systemd units of docs/unattended.md: every service and timer shown there
// calls s5tool where the Debian package installs it, and passes
// `systemd-analyze verify` against that layout: the build is installed into a
// scratch root with the package's prefix, and the s5tool found there (which
// must run with the library it was installed with) stands in for the path.
// The examples the package installs are the documented ones.
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

fs::path find_tool(const char* name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
        if (fs::exists(fs::path(dir) / name))
            return fs::path(dir) / name;
    return {};
}

#ifdef SUREL_PACKAGED_S5TOOL
constexpr const char* kDocumentedS5tool = SUREL_PACKAGED_S5TOOL;

// Installs the build under root as the package lays it out; the installed s5tool.
fs::path install_as_packaged(const fs::path& root, const fs::path& scratch) {
    const auto installed = surel::test::run_program(
        SUREL_CMAKE, {"--install", SUREL_BUILD_DIR, "--prefix", "/usr"}, scratch, [&] {
            ::setenv("DESTDIR", root.c_str(), 1);
        });
    EXPECT_EQ(installed.status, 0) << installed.out << installed.err;
    return root / fs::path(kDocumentedS5tool).relative_path();
}
#else
constexpr const char* kDocumentedS5tool = "/usr/bin/s5tool";
#endif

TEST(UnattendedUnits, DocumentedUnitsCallThePackagedS5toolAndPassSystemdVerify) {
    const fs::path analyze = find_tool("systemd-analyze");
    if (analyze.empty())
        GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd); the units were not checked";
    char pattern[] = "/tmp/unattended_unitsXXXXXX";
    const fs::path dir = mkdtemp(pattern);

#ifdef SUREL_PACKAGED_S5TOOL
    const fs::path s5tool = install_as_packaged(dir / "root", dir);
    ASSERT_TRUE(fs::is_regular_file(s5tool)) << s5tool;
    // Installed, it still finds its library (the run path into the private folder).
    const auto help = surel::test::run_program(s5tool.string(), {"help", "autoload"}, dir,
                                               [] { ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1); });
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("autoload"), std::string::npos);
#else
    const fs::path s5tool = S5TOOL_PATH;
#endif

    const std::string doc = read_text(fs::path(SUREL_SOURCE_DIR) / "docs" / "unattended.md");
    const std::regex block(R"(`([\w.-]+\.(service|timer))`:\n\n```ini\n([^`]*)```)");
    std::vector<std::string> args{"verify"};
    int services = 0, timers = 0;
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), block); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        std::string text = (*it)[3];
        const bool service = (*it)[2] == "service";
        // The fleet pair is installed by the package as examples: the same text.
        if (name.find("collect") != std::string::npos)
            EXPECT_EQ(read_text(fs::path(SUREL_SOURCE_DIR) / "packaging" / "examples" / name), text) << name;
        EXPECT_EQ(text.find(std::string("ExecStart=") + kDocumentedS5tool + " ") != std::string::npos, service)
            << name;
        // verify wants the program at its path: the installed one, under the scratch root.
        text = replace_all(text, kDocumentedS5tool, s5tool.string());
        std::ofstream(dir / name) << text;
        args.push_back((dir / name).string());
        (service ? services : timers) += 1;
    }
    // A direct meter, a meter on the RS-485 network and a whole line, each a service with its timer.
    EXPECT_EQ(services, 3);
    EXPECT_EQ(timers, 3);
    EXPECT_NE(doc.find("s5tool autoload \"2,9600,7,"), std::string::npos);
    EXPECT_NE(doc.find("s5tool collect --port COM3 --speed 57600 --addresses 3,7,12"), std::string::npos);

    const auto result = surel::test::run_program(analyze.string(), args, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    fs::remove_all(dir);
}

} // namespace

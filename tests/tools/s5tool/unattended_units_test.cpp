// The systemd units of docs/unattended.md: every service and timer shown there
// passes `systemd-analyze verify` (with the program path pointed at this build),
// and the examples the package installs are the documented ones.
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

TEST(UnattendedUnits, DocumentedUnitsPassSystemdVerify) {
    const fs::path analyze = find_tool("systemd-analyze");
    if (analyze.empty())
        GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd); the units were not checked";
    char pattern[] = "/tmp/unattended_unitsXXXXXX";
    const fs::path dir = mkdtemp(pattern);

    const std::string doc = read_text(fs::path(SUREL_SOURCE_DIR) / "docs" / "unattended.md");
    const std::regex block(R"(`([\w.-]+\.(service|timer))`:\n\n```ini\n([^`]*)```)");
    std::vector<std::string> args{"verify"};
    int services = 0, timers = 0;
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), block); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        std::string text = (*it)[3];
        // The fleet pair is installed by the package as examples: the same text, the packaged program.
        if (name.find("collect") != std::string::npos) {
            EXPECT_EQ(read_text(fs::path(SUREL_SOURCE_DIR) / "packaging" / "examples" / name),
                      replace_all(text, "/usr/local/bin/s5tool", "/usr/bin/s5tool"))
                << name;
        }
        EXPECT_EQ(text.find("/usr/local/bin/s5tool") != std::string::npos, (*it)[2] == "service") << name;
        // verify wants the program to exist: the one of this build stands in for the installed one.
        text = replace_all(text, "/usr/local/bin/s5tool", S5TOOL_PATH);
        std::ofstream(dir / name) << text;
        args.push_back((dir / name).string());
        ((*it)[2] == "service" ? services : timers) += 1;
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

/*
 * Checks how one command-line argument turns into a request with two optional parts, a file to
 * open and a set of auto-load arguments. The first test runs a table of arguments through the
 * parser and compares both parts for each row. The second needs real files, because a bare path
 * counts only when it names an existing file.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using tavlar::parse_command_line;

// The switch is looked for right after the first slash, wherever that slash stands: "x/f:a.ss5"
// opens a.ss5, but "/x /f:a.ss5" gives nothing because x follows the first one. Case matters too.
TEST(CommandLine, OnlyTheFirstSlashCounts) {
    struct {
        const char* argument;
        const char* file;     // nullptr: no file requested
        const char* autoload; // nullptr: no auto-load requested
    } cases[] = {
        {"/f:/home/u/arc/05_03_08.ss5", "/home/u/arc/05_03_08.ss5", nullptr},
        {"/f:archives/a b.ss5", "archives/a b.ss5", nullptr},
        {"/f:", "", nullptr},
        {"x/f:a.ss5", "a.ss5", nullptr},
        {"/F:a.ss5", nullptr, nullptr},
        {"/fa.ss5", nullptr, nullptr},
        {"/x /f:a.ss5", nullptr, nullptr},
        {"/home/u/a.ss5", nullptr, nullptr},
        {"a.ss5", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"/al:COM1,9600,0,3,/tmp", nullptr, "COM1,9600,0,3,/tmp"},
        {"/AL:COM1", nullptr, nullptr},
        {"/al", nullptr, nullptr},
        {"/al:", nullptr, ""},
    };
    for (const auto& c : cases) {
        auto request = parse_command_line(c.argument);
        // Presence is asserted first, since reading an empty optional below would be undefined.
        ASSERT_EQ(request.start_file.has_value(), c.file != nullptr) << c.argument;
        if (c.file) {
            EXPECT_EQ(*request.start_file, c.file) << c.argument;
        }
        ASSERT_EQ(request.autoload_args.has_value(), c.autoload != nullptr) << c.argument;
        if (c.autoload) {
            EXPECT_EQ(*request.autoload_args, c.autoload) << c.argument;
        }
    }
}

// The desktop passes a bare path ("tavlar %f"): an existing file opens, a
// folder or a missing file does nothing.
TEST(CommandLine, BarePathOfAnExistingFileOpensIt) {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/command_line_testXXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    const std::filesystem::path file = dir / "a b f:c.ss5";
    std::ofstream(file) << "x";
    EXPECT_EQ(parse_command_line(file.string()).start_file, file.string());
    EXPECT_FALSE(parse_command_line(dir.string()).start_file.has_value());
    EXPECT_FALSE(parse_command_line((dir / "missing.ss5").string()).start_file.has_value());
    std::filesystem::remove_all(dir);
}

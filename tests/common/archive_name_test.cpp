// The archive file name rule: ".ss5" only when the name holds no dot at all,
// a dot in a folder name included, as the library names its files.
#include "surel_files/archive_name.h"

#include <gtest/gtest.h>

using surel::files::archive_file_name;
using surel::files::with_default_extension;

TEST(ArchiveName, ExtensionOnlyWithoutAnyDot) {
    const struct {
        const char* given;
        const char* file;
    } cases[] = {
        {"arc", "arc.ss5"},
        {"/tmp/x/arc", "/tmp/x/arc.ss5"},
        {"arc.bin", "arc.bin"},
        {".hidden", ".hidden"},
        {"/tmp/v1.2/arc", "/tmp/v1.2/arc"}, // a dot in a folder name counts
        {"./arc", "./arc"},                 // so does the one of "."
    };
    for (const auto& c : cases)
        EXPECT_EQ(archive_file_name(c.given), c.file) << c.given;
    EXPECT_EQ(with_default_extension("report", ".txt"), "report.txt");
    EXPECT_EQ(archive_file_name(std::string(300, 'a')).size(), 304u) << "never cut";
}

/*
 * Checks how a dotted file version becomes a short text: the first two fields stay, and the third
 * becomes a letter, 1 giving a and 26 or more giving z.
 */
#include "base/version_text.h"

#include <gtest/gtest.h>

TEST(VersionText, ReleaseBecomesALetter) {
    struct {
        const char* file_version;
        const char* expected;
    } cases[] = {
        {"3.3.2.189", "3.3b"}, {"3.3.2.1", "3.3b"},  {"3.3.1", "3.3a"},    {"3.3.25.0", "3.3y"},
        {"3.3.26.0", "3.3z"},  {"3.3.900", "3.3z"},  {"3.3.0.5", "3.3"},   {"3.3.-4", "3.3"},
        {"3.3.x.1", "3.3"},    {"3.3", "3.3"},       {"3.3.", "3.3"},      {"3", "3"},
        {"3..2", "3"},         {".3.2", ""},         {"", ""},             {"10.12.3", "10.12c"},
        {"3.3.99999999999999999999", "3.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavlar::make_version_text(c.file_version), c.expected) << c.file_version;
}

TEST(VersionText, ProjectVersionIsCompiledIn) {
    // The build passes the project version; its release field gives the letter.
    const std::string text = tavlar::make_version_text(TAVLAR_FILE_VERSION);
    EXPECT_FALSE(text.empty());
    // rfind with start position 0 can match only at the beginning, making this a prefix test.
    EXPECT_EQ(text.rfind("3.3", 0), 0u);
}

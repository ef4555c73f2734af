/*
 * Loads templates through load_template_file and checks the decoded lines, the error codes and the
 * message that goes with a refusal. The fixture gives each test a temporary directory of its own;
 * write puts exact bytes there and returns the path for the loader. A result holds an error code
 * and optional lines: refused content still comes with the standard template, while a file that
 * cannot be opened comes with no lines at all. The last test loads a file of the source tree
 * instead.
 */
#include "report_template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavlar {
namespace {

namespace fs = std::filesystem;
using lines = std::vector<std::string>;

class TemplateFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed is the same for the tests of one run, so the test name is what keeps their
        // directories apart.
        dir = fs::temp_directory_path() /
              ("tavlar_tpl_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path p = dir / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the loader opens the file.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir;
};

TEST_F(TemplateFile, ReadsUtf8AndWindows1251Lines) {
    auto r = load_template_file(write("a.s5t", "\xEF\xBB\xBF#template\r\n#begin\r\nСерийный #serial\r\n"));
    ASSERT_EQ(r.error, template_load_error::none);
    EXPECT_EQ(r.loaded->lines(), (lines{"#template", "#begin", "Серийный #serial"}));

    // Bytes D1 E5 are not valid UTF-8, so the text is taken as Windows-1251. A lone CR ends a
    // line, and the last line counts without a terminator.
    r = load_template_file(write("b.s5t", "#template\n#begin\n\xD1\xE5\xF0\xE8\xE9\xED\xFB\xE9\rlast"));
    ASSERT_EQ(r.error, template_load_error::none);
    EXPECT_EQ(r.loaded->lines(), (lines{"#template", "#begin", "Серийный", "last"}));
}

TEST_F(TemplateFile, RefusalsFallBackToTheStandardTemplate) {
    auto r = load_template_file(write("c.txt", "#Template\n#begin\n"));
    EXPECT_EQ(r.error, template_load_error::not_template);
    EXPECT_EQ(r.loaded->lines(), standard_template_lines());
    EXPECT_EQ(template_error_text(r.error), text_id::msg_not_template);

    std::string body = "#template\n";
    // The heading and 498 passes make 499 lines, the most that is accepted.
    for (int i = 1; i < 499; ++i) body += "line\n";
    r = load_template_file(write("d.s5t", body)); // 499 lines
    ASSERT_EQ(r.error, template_load_error::none);
    EXPECT_EQ(r.loaded->lines().size(), 499u);

    r = load_template_file(write("e.s5t", body + "one more\n")); // 500 lines
    EXPECT_EQ(r.error, template_load_error::too_large);
    EXPECT_EQ(r.loaded->lines(), standard_template_lines());
    EXPECT_EQ(template_error_text(r.error), text_id::msg_too_large);
}

TEST_F(TemplateFile, EmptyMissingAndOverlongInput) {
    auto r = load_template_file(write("empty.s5t", ""));
    ASSERT_EQ(r.error, template_load_error::none);
    EXPECT_TRUE(r.loaded->lines().empty());

    r = load_template_file((dir / "missing.s5t").string());
    EXPECT_EQ(r.error, template_load_error::cannot_open);
    EXPECT_FALSE(r.loaded.has_value());
    EXPECT_FALSE(r.detail.empty());

    r = load_template_file(write("long.s5t", "#template\n" + std::string(300, 'a') + "\n"));
    ASSERT_EQ(r.error, template_load_error::none);
    EXPECT_EQ(r.loaded->lines()[1].size(), 255u);
}

TEST_F(TemplateFile, ShippedStandardTemplateIsTheBuiltInOne) {
    const auto r = load_template_file(SUREL_SOURCE_DIR "/data/std.s5t");
    ASSERT_EQ(r.error, template_load_error::none);
    EXPECT_EQ(r.loaded->lines(), standard_template_lines());
}

} // namespace
} // namespace tavlar

// The Excel reports carry their own copy of the viewer's texts they use (the
// command line has no viewer table); it must stay equal to the table.
#include "base/strings.h"
#include "xls_report_texts.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

TEST(XlsReportTexts, EqualTheViewersTable) {
    EXPECT_FALSE(xls_report_text_ids().empty());
    for (const int id : xls_report_text_ids()) {
        EXPECT_EQ(xls_report_text(id, language::russian), lang_text_in(id, lang_russian)) << id;
        EXPECT_EQ(xls_report_text(id, language::english), lang_text_in(id, lang_english)) << id;
    }
    EXPECT_EQ(xls_report_text(999, language::english), "");
}

} // namespace
} // namespace tavlar

// Texts of the Excel reports, by the ids of the viewer's text table, so the
// command line and the core's tests write the same words the viewer does.
#pragma once

#include "core_texts.h"

#include <span>
#include <string>

namespace tavlar {

// The text of a table id the reports use, in a language; empty for any other id.
std::string xls_report_text(int id, language lang);

// Every id the reports use, for checking them against the viewer's table.
std::span<const int> xls_report_text_ids();

} // namespace tavlar

/*
 * Keeps cell formats and fonts in growing lists where the position serves as the index: a format
 * is appended on every call, a font only when no equal one is held.
 */
#include "xls_formats.h"

#include "xls_error.h"

#include <algorithm>

namespace tavlar {

TCellFormat& TCellFormats::Add() {
    TCellFormat& f = items_.emplace_back();
    // Counted after the append, so the first is "Format 0".
    f.Name = "Format " + std::to_string(items_.size() - 1);
    return f;
}

int TFontList::Find(const TExcelFont& font) {
    auto it = std::find(fonts_.begin(), fonts_.end(), font);
    if (it != fonts_.end())
        return static_cast<int>(it - fonts_.begin());
    fonts_.push_back(font);
    return Count() - 1;
}

const TExcelFont& TFontList::Items(int p) const {
    if (p < 0 || p >= Count())
        throw xls_error("Font index out of range");
    return fonts_[static_cast<size_t>(p)];
}

} // namespace tavlar

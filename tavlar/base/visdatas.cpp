/*
 * Holds item texts for choice lists, either fixed or looked up by text id at each call, and limits
 * their length.
 */
#include "base/visdatas.h"

#include "base/strings.h"

namespace tavlar {

std::string cut_to_255(std::string text) {
    if (text.size() <= 255)
        return text;
    size_t end = 255;
    // text[end] is the first byte dropped; while it is a UTF-8 continuation byte, the cut would
    // split a character. With a two-byte letter at 254 and 255, end goes back to 254 and the whole
    // letter is dropped.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

tenumsvals::tenumsvals(std::vector<std::string> items) : items_(std::move(items)) {
    for (std::string& item : items_)
        item = cut_to_255(std::move(item));
}

std::string tenumsvals::text(size_t index) const {
    return index < items_.size() ? items_[index] : std::string();
}

tenumsvals_langed::tenumsvals_langed(std::vector<int32_t> ids) : ids_(std::move(ids)) {
    // Texts of the language at creation; text() always answers in the current one.
    for (int32_t id : ids_)
        items_.push_back(cut_to_255(std::string(lang_text(id))));
}

std::string tenumsvals_langed::text(size_t index) const {
    return index < ids_.size() ? cut_to_255(std::string(lang_text(ids_[index]))) : std::string();
}

} // namespace tavlar

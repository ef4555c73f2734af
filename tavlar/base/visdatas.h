// Item lists of the value-bound choice lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavlar {

// A fixed list of item texts (each at most 255 bytes).
class tenumsvals {
  public:
    explicit tenumsvals(std::vector<std::string> items = {});
    virtual ~tenumsvals() = default;
    // Number of items.
    virtual size_t count() const { return items_.size(); }
    // Text of an item; empty for an index out of range.
    virtual std::string text(size_t index) const;

  protected:
    std::vector<std::string> items_;
};

// Items given by text ids: an item's text is always the id's text in the current language.
class tenumsvals_langed : public tenumsvals {
  public:
    explicit tenumsvals_langed(std::vector<int32_t> ids);
    size_t count() const override { return ids_.size(); }
    std::string text(size_t index) const override;
    // The text ids, in item order.
    const std::vector<int32_t>& ids() const { return ids_; }

  private:
    std::vector<int32_t> ids_;
};

// Cuts a UTF-8 text to at most 255 bytes without splitting a character.
std::string cut_to_255(std::string text);

} // namespace tavlar

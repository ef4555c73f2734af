// Bilingual text table, the current language and the language updaters.
// Widget-free: the updaters that touch controls live in lang_updators.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tavlar {

inline constexpr uint8_t lang_russian = 0;
inline constexpr uint8_t lang_english = 1;

// One row of the text table: a text id with its Russian and English text (UTF-8).
struct text_entry {
    int32_t id;
    const char* ru;
    const char* en;
};

// The whole text table in its fixed order.
std::span<const text_entry> text_table();

// The row of an id in the viewer's own table, whatever table lang_text uses;
// null for an unknown id.
const text_entry* viewer_text_row(int32_t id);

// Makes lang_text look up another program's table (the installer has its own);
// an empty span goes back to the viewer's table.
void use_text_table(std::span<const text_entry> table);

// Text of an id in the given language (0 Russian, 1 English); empty for an unknown id.
std::string_view lang_text_in(int32_t id, uint8_t language);

// Text of an id in the current language; empty for an unknown id.
std::string_view lang_text(int32_t id);

// The current language (0 Russian, 1 English).
uint8_t langid();

// Sets the current language; any value other than 1 selects Russian.
void set_langid(uint8_t language);

// Something that re-applies texts of a window when a language is applied.
class tlang_updator {
  public:
    virtual ~tlang_updator() = default;
    // Re-applies the texts in the current language.
    virtual void update() = 0;
};

// Updater that runs a function; used for the per-window refreshes.
class tfunc_updator : public tlang_updator {
  public:
    explicit tfunc_updator(std::function<void()> refresh) : refresh_(std::move(refresh)) {}
    void update() override { refresh_(); }

  private:
    std::function<void()> refresh_;
};

// Singly linked list of updaters whose head node is the list itself. The first
// updater stays first; later ones go in right after it, so a list filled with
// A, B, C runs A, C, B.
class tlang_updator_list {
  public:
    // Adds an updater; the list keeps it for the rest of its life.
    void add(std::unique_ptr<tlang_updator> updater);
    // Runs every updater in list order.
    void update_all();
    // Drops every updater (end of the run, or a fresh set of windows in tests).
    void clear();
    // Number of updaters held.
    size_t size() const;

  private:
    struct node {
        std::unique_ptr<tlang_updator> updater;
        std::unique_ptr<node> next;
    };
    node head_;
};

// The program's updater list.
tlang_updator_list& updater_list();

// Adds an updater to the program's list.
void register_updater(std::unique_ptr<tlang_updator> updater);

// What applying a language does besides running the updaters; the shell fills these in.
struct language_hooks {
    std::function<void(uint8_t)> store_setting;                  // writes "langid"
    std::function<void(const std::string&)> set_help_file;       // help file of the windows
    std::function<void(uint8_t)> tell_library;                   // language of the library's messages
};

// Installs the hooks that apply_language calls.
void set_language_hooks(language_hooks hooks);

// Help file name of a language: "s5as31r.html" or "s5as31e.html".
std::string help_file_for(uint8_t language);

// Current help file name; "S5as31r.html" until a language was first applied.
const std::string& current_help_file();

// Re-applies every text: runs the updaters, picks the help file, stores the
// language, gives the help file to the windows and tells the library.
void apply_language();

} // namespace tavlar

/*
 * Looks up bilingual texts and carries a language change through the program. Lookups search
 * g_table, or the viewer's own table while g_table is empty, and pick the column by g_langid. A
 * language change takes two calls in order: set_langid only stores the value, then apply_language
 * runs the registered updaters and the installed hooks with it.
 */
#include "base/strings.h"

namespace tavlar {
namespace {
uint8_t g_langid = lang_russian;
language_hooks g_hooks;
std::string g_help_file = "S5as31r.html";
std::span<const text_entry> g_table;
} // namespace

// Only the span is kept, so the rows must outlive every later lookup.
void use_text_table(std::span<const text_entry> table) { g_table = table; }

std::string_view lang_text_in(int32_t id, uint8_t language) {
    // First match wins, walking the table from its start.
    for (const text_entry& e : g_table.empty() ? text_table() : g_table)
        if (e.id == id)
            return language == lang_english ? e.en : e.ru;
    return {};
}

const text_entry* viewer_text_row(int32_t id) {
    for (const text_entry& e : text_table())
        if (e.id == id) return &e;
    return nullptr;
}

std::string_view lang_text(int32_t id) { return lang_text_in(id, g_langid); }

uint8_t langid() { return g_langid; }

void set_langid(uint8_t language) {
    g_langid = language == lang_english ? lang_english : lang_russian;
}

void tlang_updator_list::add(std::unique_ptr<tlang_updator> updater) {
    // The head node is part of the list itself; while its updater is null, the next one added goes
    // there.
    if (!head_.updater) {
        head_.updater = std::move(updater);
        return;
    }
    auto n = std::make_unique<node>();
    n->updater = std::move(updater);
    n->next = std::move(head_.next);
    head_.next = std::move(n);
}

void tlang_updator_list::update_all() {
    for (node* n = &head_; n; n = n->next.get())
        if (n->updater)
            n->updater->update();
}

void tlang_updator_list::clear() {
    // Unlink iteratively so a long list does not recurse through the destructors.
    auto next = std::move(head_.next);
    // The assignment takes the following node out before the current one is destroyed, so each
    // node dies with an empty next.
    while (next)
        next = std::move(next->next);
    head_.updater.reset();
}

size_t tlang_updator_list::size() const {
    size_t count = 0;
    for (const node* n = &head_; n; n = n->next.get())
        if (n->updater)
            ++count;
    return count;
}

tlang_updator_list& updater_list() {
    // Built on the first call, so updaters can be registered even during static initialization.
    static tlang_updator_list list;
    return list;
}

void register_updater(std::unique_ptr<tlang_updator> updater) {
    updater_list().add(std::move(updater));
}

void set_language_hooks(language_hooks hooks) { g_hooks = std::move(hooks); }

std::string help_file_for(uint8_t language) {
    return language == lang_english ? "s5as31e.html" : "s5as31r.html";
}

const std::string& current_help_file() { return g_help_file; }

void apply_language() {
    // An updater that asks for current_help_file here still gets the name from before this call.
    updater_list().update_all();
    g_help_file = help_file_for(g_langid);
    if (g_hooks.store_setting)
        g_hooks.store_setting(g_langid);
    if (g_hooks.set_help_file)
        g_hooks.set_help_file(g_help_file);
    if (g_hooks.tell_library)
        g_hooks.tell_library(g_langid);
}

} // namespace tavlar

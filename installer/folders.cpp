/*
 * Makes folders level by level, records which levels were really created, and removes them again
 * in reverse. The record runs parents first, and undoing relies on that order because rmdir takes
 * only empty folders. The path helpers put paths into a comparable form for within, which works on
 * the text alone.
 */
#include "folders.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {
namespace {

// mkdir, then on a missing parent the parent first; every level made is appended.
bool create_levels(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made) {
    if (::mkdir(folder.c_str(), 0755) == 0) {
        made.push_back(folder);
        return true;
    }
    // Only a missing parent is worth another try; a folder that already exists (EEXIST) ends here
    // too.
    if (errno != ENOENT)
        return false;
    const std::filesystem::path parent = folder.parent_path();
    if (parent.empty() || parent == folder)
        return false;
    // With only /a present, /a/b/c recurses once and leaves /a/b, then /a/b/c in made.
    if (!create_levels(parent, made))
        return false;
    if (::mkdir(folder.c_str(), 0755) != 0)
        return false;
    made.push_back(folder);
    return true;
}

} // namespace

std::filesystem::path tidy_path(const std::filesystem::path& typed) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(typed, ec).lexically_normal();
    if (ec)
        p = typed.lexically_normal();
    // The root "/" has no relative part and so is left alone.
    if (p.has_relative_path() && !p.has_filename())
        p = p.parent_path(); // "/a/b/" -> "/a/b"
    return p;
}

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        p = path.lexically_normal();
    if (p.has_relative_path() && !p.has_filename())
        p = p.parent_path();
    return p;
}

bool within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    // Compares whole components: against /a/b, /a/b/c gives "c" and /a/b gives ".", both within,
    // while /a/bc gives "../bc". An empty result means the paths cannot be related, such as
    // absolute against relative.
    const std::filesystem::path rel = inner.lexically_relative(outer);
    return !rel.empty() && *rel.begin() != "..";
}

bool created_folders::create(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> made;
    if (!create_levels(folder, made)) {
        // Take back the parents made before a deeper level failed.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::rmdir(it->c_str());
        return false;
    }
    made_.insert(made_.end(), made.begin(), made.end());
    return true;
}

void created_folders::remove_all() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        ::rmdir(it->c_str());
    made_.clear();
}

void created_folders::keep_only_ancestors_of(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> kept;
    // With /a, /a/b and /a/x made and /a/b given, /a/x is removed and the others stay. Inserting
    // at the front restores the parents-first order.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        if (std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return within(f, *it); }))
            kept.insert(kept.begin(), *it);
        else
            ::rmdir(it->c_str());
    }
    made_ = std::move(kept);
}

bool make_folder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made) {
    std::error_code ec;
    // Unlike created_folders::create, an existing folder is a success here, with nothing added to
    // made.
    if (std::filesystem::is_directory(folder, ec))
        return true;
    std::vector<std::filesystem::path> now;
    if (!create_levels(folder, now))
        return false;
    made.insert(made.end(), now.begin(), now.end());
    return true;
}

} // namespace installer

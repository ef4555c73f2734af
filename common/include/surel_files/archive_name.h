// The name an archive file is written and read under: ".ss5" appended to a
// name holding no "." anywhere. The library names its files by this rule and
// stored files rely on it, so a dot in a folder name counts as well
// ("run.1/meter" stays as it is); every program asks here instead of
// repeating it.
#pragma once

#include <string>
#include <string_view>

namespace surel::files {

// The archive file extension, with its dot.
inline constexpr const char* archive_extension = ".ss5";

// name with extension (with its dot) appended when name holds no "." at all.
inline std::string with_default_extension(std::string_view name, std::string_view extension) {
    std::string out(name);
    if (name.find('.') == std::string_view::npos)
        out += extension;
    return out;
}

// The archive file the library uses for a given name.
inline std::string archive_file_name(std::string_view name) { return with_default_extension(name, archive_extension); }

} // namespace surel::files

/*
 * Creates a fresh folder, points SUREL_CONFIG_DIR at it for the whole process, and on destruction
 * puts the variable's earlier state back before deleting the folder.
 */
#include "config_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace surel::test {

scoped_config_dir::scoped_config_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "surel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary settings folder");
    path_ = pattern;
    // A variable set to an empty text differs from an unset one, so a flag records which it was.
    if (const char* old = std::getenv("SUREL_CONFIG_DIR")) {
        previous_ = old;
        had_previous_ = true;
    }
    setenv("SUREL_CONFIG_DIR", path_.c_str(), 1);
}

scoped_config_dir::~scoped_config_dir() {
    if (had_previous_)
        setenv("SUREL_CONFIG_DIR", previous_.c_str(), 1);
    else
        unsetenv("SUREL_CONFIG_DIR");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void scoped_config_dir::add_ini_line(const std::string& line) {
    std::ofstream out(path_ + "/surelcom.ini", std::ios::app);
    out << line << "\n";
}

} // namespace surel::test

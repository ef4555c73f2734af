// A temporary settings folder for one test: SUREL_CONFIG_DIR points at it
// while the object lives.
#pragma once

#include <string>

namespace surel::test {

class scoped_config_dir {
public:
    scoped_config_dir();
    ~scoped_config_dir();
    scoped_config_dir(const scoped_config_dir&) = delete;
    scoped_config_dir& operator=(const scoped_config_dir&) = delete;

    const std::string& path() const { return path_; }
    // Appends a line to surelcom.ini.
    void add_ini_line(const std::string& line);
    // Maps "COMn" to a device path in surelcom.ini.
    void map_port(int n, const std::string& device) { add_ini_line("COM" + std::to_string(n) + "=" + device); }

private:
    std::string path_;
    std::string previous_;
    bool had_previous_ = false;
};

} // namespace surel::test

// A throwaway PostgreSQL cluster for tests: initdb in a temporary folder, the
// server listening on a Unix socket in that folder only, stopped and removed
// when the object goes. The server refuses to run as root, so under root the
// server programs run as the "postgres" system user (created by the Debian
// package; a system user of our own otherwise).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace surel::test {

class pg_cluster {
public:
    // The folder of initdb and pg_ctl, or nothing when the server is not installed.
    static std::optional<std::filesystem::path> server_programs();

    // Creates and starts the cluster; throws std::runtime_error with the server's log.
    pg_cluster();
    ~pg_cluster();
    pg_cluster(const pg_cluster&) = delete;
    pg_cluster& operator=(const pg_cluster&) = delete;

    // Creates an empty database and returns its connection URI.
    std::string new_database(const std::string& name);
    // The URI of a database of this cluster.
    std::string uri(const std::string& database) const;

private:
    void run(const std::vector<std::string>& args, bool as_server_user);
    std::filesystem::path bin_, dir_;
    std::string server_user_;
    bool started_ = false;
};

} // namespace surel::test

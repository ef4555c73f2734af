/*
 * Builds a private PostgreSQL server from the installed programs: picks the newest version, runs
 * initdb in a temporary folder, appends settings and starts the server with pg_ctl. These programs
 * and createdb go through run(), which turns a failure into an exception carrying the logs. Under
 * root the folder is first handed to another user, who then runs the server programs, while
 * createdb runs as the caller and reaches the server by the socket in the folder.
 */
#include "pg_cluster.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace surel::test {
namespace {

constexpr const char* own_user = "surel-pgtest";
constexpr const char* superuser = "surel";

std::string read_all(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program (no shell) with its output appended to `log`; its exit status.
int run_logged(const std::vector<std::string>& args, const fs::path& log) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child redirects its own output, and appending keeps what earlier programs wrote.
        // Status 126 marks a failed redirection, 127 a failed exec.
        if (!std::freopen(log.c_str(), "a", stdout) || !std::freopen(log.c_str(), "a", stderr)) ::_exit(126);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

std::optional<fs::path> pg_cluster::server_programs() {
    std::vector<fs::path> found;
    std::error_code ec;
    // With the error code overload, a missing folder gives an empty loop instead of an exception.
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = e.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && fs::exists(bin / "postgres"))
            found.push_back(bin);
    }
    if (found.empty()) return std::nullopt;
    // The newest server: version folders sort by number.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        // As numbers, 9 comes before 16; as text it would come after.
        return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
    });
    return found.back();
}

pg_cluster::pg_cluster() {
    const auto bin = server_programs();
    if (!bin) throw std::runtime_error("the PostgreSQL server programs are not installed");
    bin_ = *bin;
    std::string pattern = (fs::temp_directory_path() / "surel-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for the PostgreSQL cluster");
    dir_ = pattern;
    // Without root, server_user_ stays empty and run() starts the programs directly.
    if (::geteuid() == 0) {
        server_user_ = ::getpwnam("postgres") ? "postgres" : own_user;
        if (!::getpwnam(server_user_.c_str()) &&
            run_logged({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", own_user},
                       dir_ / "setup.log") != 0)
            throw std::runtime_error("cannot create the system user " + server_user_ + ": " +
                                     read_all(dir_ / "setup.log"));
        // mkdtemp makes a folder that only its owner can enter, so the server's user must own it
        // before initdb can write there.
        const passwd* pw = ::getpwnam(server_user_.c_str());
        if (!pw || ::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + dir_.string() + " to " + server_user_);
    }
    run({(bin_ / "initdb").string(), "-D", (dir_ / "data").string(), "-U", superuser, "-A", "trust", "-E", "UTF8",
         "--locale=C", "--no-sync"},
        true);
    {
        // Unix socket in our folder only; a throwaway cluster needs no durability.
        std::ofstream conf(dir_ / "data" / "postgresql.conf", std::ios::app);
        // PostgreSQL takes the last entry for a setting, so the appended lines override those from
        // initdb. The enclosing block closes the file before the server reads it.
        conf << "listen_addresses = ''\nunix_socket_directories = '" << dir_.string()
             << "'\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
    }
    // With -w, pg_ctl returns only once the server is ready, or fails after 60 seconds, so
    // new_database() can connect straight away.
    run({(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-l", (dir_ / "server.log").string(), "-w",
         "-t", "60", "start"},
        true);
    started_ = true;
}

pg_cluster::~pg_cluster() {
    if (started_) {
        try {
            // Immediate mode skips the orderly shutdown, which is enough because the data is
            // deleted next.
            run({(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-m", "immediate", "-w", "stop"}, true);
        } catch (const std::exception&) {
            // Removing the folder below takes the socket away; nothing else to do.
        }
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void pg_cluster::run(const std::vector<std::string>& args, bool as_server_user) {
    std::vector<std::string> full;
    if (as_server_user && !server_user_.empty()) full = {"runuser", "-u", server_user_, "--"};
    full.insert(full.end(), args.begin(), args.end());
    const fs::path log = dir_ / "programs.log";
    if (run_logged(full, log) != 0) {
        throw std::runtime_error(args.front() + " failed: " + read_all(log) + read_all(dir_ / "server.log"));
    }
}

std::string pg_cluster::new_database(const std::string& name) {
    // A host that starts with a slash means a socket folder to the client. The role is named
    // because it need not match the system user running the test.
    run({(bin_ / "createdb").string(), "-h", dir_.string(), "-U", superuser, name}, false);
    return uri(name);
}

std::string pg_cluster::uri(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + dir_.string() + "&user=" + superuser;
}

} // namespace surel::test

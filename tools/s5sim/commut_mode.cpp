// The "commut" mode: a commutator tree between the line and several meters.
// Each meter is the simulator's own "meter" mode running on its own thread
// behind a socket pair; the tree routes the host's bytes to the meter its
// connected channels reach and passes that meter's answers back.
#include "commut_tree.h"
#include "line.h"
#include "registry.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace s5sim {
namespace {

const option_registrar commut_options({
    {"commut-meters", "PATHS", "commut mode: comma-separated channel paths of the meters (e.g. 0,3/1,3/5/2)",
     "0"},
    {"commut-nodes", "PATHS", "commut mode: further commutators, e.g. with nothing behind them", ""},
    {"commut-release", "SECONDS", "commut mode: silence after which commutators drop channel and identifier",
     "3"},
});

std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const size_t end = text.find(',', start);
        const std::string item = text.substr(start, end == std::string::npos ? end : end - start);
        if (!item.empty())
            items.push_back(item);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return items;
}

// A meter behind the tree: the meter mode on its own end of a socket pair.
class meter_leaf {
public:
    meter_leaf(const options& opts, int stop_fd) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0)
            throw std::runtime_error("socketpair failed");
        const mode_spec* meter = find_mode("meter");
        if (!meter)
            throw std::runtime_error("the meter mode is missing");
        thread_ = std::thread([this, meter, &opts, stop_fd] {
            sim_line line(fds_[1], stop_fd, false);
            meter->run(line, opts);
        });
    }
    ~meter_leaf() {
        if (thread_.joinable())
            thread_.join();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    meter_leaf(const meter_leaf&) = delete;
    meter_leaf& operator=(const meter_leaf&) = delete;

    void send(uint8_t b) { [[maybe_unused]] auto r = ::write(fds_[0], &b, 1); }
    // Whatever the meter has answered so far.
    std::vector<uint8_t> take() {
        std::vector<uint8_t> out;
        uint8_t chunk[512];
        ssize_t n;
        while ((n = ::read(fds_[0], chunk, sizeof chunk)) > 0)
            out.insert(out.end(), chunk, chunk + n);
        return out;
    }

private:
    int fds_[2] = {-1, -1};
    std::thread thread_;
};

int run_commut(sim_line& line, const options& opts) {
    const double release = std::stod(opts.get("commut-release", "3"));
    if (!(release > 0))
        throw std::invalid_argument("--commut-release must be positive");
    commut_tree tree(split_list(opts.get("commut-meters", "0")), split_list(opts.get("commut-nodes")),
                     std::chrono::duration_cast<commut_tree::clock::duration>(std::chrono::duration<double>(release)));

    const int stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd < 0)
        throw std::runtime_error("eventfd failed");
    int status = 0;
    {
        std::vector<std::unique_ptr<meter_leaf>> meters;
        for (int i = 0; i < tree.meter_count(); ++i)
            meters.push_back(std::make_unique<meter_leaf>(opts, stop_fd));

        std::vector<uint8_t> answer;
        while (!line.stopping()) {
            uint8_t b = 0;
            if (line.read_byte(b, 2)) {
                answer.clear();
                int to_meter = -1;
                tree.from_host(b, commut_tree::clock::now(), answer, &to_meter);
                if (!answer.empty())
                    line.write(answer);
                if (to_meter >= 0)
                    meters[size_t(to_meter)]->send(b);
                if (opts.flag("verbose") && !answer.empty())
                    std::fprintf(stderr, "s5sim: commutator answered %u to %u\n", answer.front(), b);
            }
            // Answers of a meter reach the host only while its path is connected.
            const int connected = tree.connected_meter();
            for (int i = 0; i < int(meters.size()); ++i) {
                auto bytes = meters[size_t(i)]->take();
                if (i == connected && !bytes.empty())
                    line.write(bytes);
            }
        }
        const uint64_t one = 1;
        if (::write(stop_fd, &one, sizeof one) != sizeof one)
            status = 1;
    } // joins the meters
    ::close(stop_fd);
    return status;
}

const mode_registrar commut_mode({"commut", "a commutator tree with meters behind some channels", run_commut});

} // namespace
} // namespace s5sim

// A tree of commutators as the simulator's "commut" mode serves it: eight-
// channel switches, cascaded, with meters at some leaves.
//
// A commutator that has no channel connected listens to the line:
//   160 + c        -> answers 255 - (160 + c) (attention, channel c)
//   then 170       -> answers 85, then c * 16 + 10 -> answers its complement
//                     and connects channel c (switching)
//   or 160 (c = 0) -> answers 85, then n -> answers 255 - n and keeps n as its
//                     identifier (probe of a scan)
//   153 153 153 n c -> when n is its identifier, connects channel c (no answer)
// A commutator with a channel connected passes every byte on to that channel
// and answers nothing; it still obeys 153 153 153 n c addressed to it. Answers
// from behind a connected channel come back unchanged. After `release` of
// silence on the line every commutator drops its channel and its identifier.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace s5sim {

class commut_tree {
public:
    using clock = std::chrono::steady_clock;

    // meter_paths: where meters are ("0", "3/1"; "\" also separates); every
    // proper prefix of a meter path, and every path of extra_commutators, is a
    // commutator; the root is always one. Throws std::invalid_argument for a
    // malformed path or a meter where a commutator must be.
    commut_tree(const std::vector<std::string>& meter_paths, const std::vector<std::string>& extra_commutators,
                clock::duration release);
    ~commut_tree();

    // Number of meters; meter i sits at meter_paths[i].
    int meter_count() const { return static_cast<int>(meters_.size()); }

    // A byte from the host at time now. Answers of a listening commutator are
    // appended to to_host; when the line ends at meter i the byte is for it
    // and *to_meter is i, else -1.
    void from_host(uint8_t b, clock::time_point now, std::vector<uint8_t>& to_host, int* to_meter);

    // The meter the host's line currently reaches, or -1.
    int connected_meter() const;

    struct node;

private:
    node* end_of_line() const;

    std::unique_ptr<node> root_;
    std::vector<node*> meters_;
    std::vector<node*> commutators_;
    clock::duration release_;
    clock::time_point last_byte_{};
};

} // namespace s5sim

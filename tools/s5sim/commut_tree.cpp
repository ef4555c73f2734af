/*
 * Builds a tree of switching nodes from channel paths and runs each byte from the host through it.
 * The constructor creates the nodes; root_ owns the whole tree, while commutators_ and meters_
 * hold plain pointers into it. from_host first applies the effects of the silence before the byte,
 * then follows the connected channels down from the root. The walk ends at a listening commutator,
 * which may answer, at a meter, whose number is handed back, or at an empty channel, where the
 * byte is lost.
 */
#include "commut_tree.h"

#include "commut_path.h"

#include <array>
#include <stdexcept>

namespace s5sim {
namespace {

constexpr int kChannels = 8;
constexpr uint8_t kAttention = 160;
constexpr uint8_t kSwitch = 170;
constexpr uint8_t kSelect = 153;
// A pause this long ends any half-received command: the host gave it up.
constexpr auto kSequenceGap = std::chrono::milliseconds(150);

// Each part must be a single digit from 0 to 7: "3/1" gives {3, 1}, while a part such as 8 or 12
// throws.
std::vector<int> channels_of(const std::string& path) {
    std::vector<int> channels;
    for (const std::string_view part : surel::commut::split_path(path)) {
        if (part.size() != 1 || part[0] < '0' || part[0] >= '0' + kChannels)
            throw std::invalid_argument("bad commutator path \"" + path + "\" (channels 0..7 separated by /)");
        channels.push_back(part[0] - '0');
    }
    return channels;
}

} // namespace

struct commut_tree::node {
    int meter = -1; // >= 0: meter leaf with this number; else a commutator
    std::array<std::unique_ptr<node>, kChannels> children;

    int connected = -1; // connected channel, -1 while listening
    int id = -1;        // identifier given by the last probe, -1 none
    enum class command { idle, attention, assign, confirm } cmd = command::idle;
    int cmd_channel = 0;
    int select_state = 0; // 153s seen (0..3), 4 after the identifier byte
    int select_id = 0;

    bool is_commutator() const { return meter < 0; }

    // Keeps connected and id, so a short pause costs only the half-received command.
    void reset_parsers() {
        cmd = command::idle;
        select_state = 0;
    }
    void release() {
        reset_parsers();
        connected = -1;
        id = -1;
    }

    // Selection sequence 153 153 153 n c. True when the byte consumed belongs to
    // the sequence; *channel >= 0 when it completed one addressed to this commutator.
    bool select(uint8_t b, int* channel) {
        *channel = -1;
        // With id 5, the bytes 153 153 153 5 2 take the state through 1, 2, 3 and 4 back to 0, and
        // *channel becomes 2.
        switch (select_state) {
        case 0:
            if (b != kSelect)
                return false;
            select_state = 1;
            return true;
        case 1:
        case 2:
            if (b != kSelect) {
                // The byte that breaks the run is reported as not consumed, so a listening
                // commutator can still take it as an attention.
                select_state = 0;
                return false;
            }
            ++select_state;
            return true;
        case 3:
            // Any value is accepted here, so a fourth 153 counts as the identifier and not as a
            // new start.
            select_id = b;
            select_state = 4;
            return true;
        default:
            select_state = 0;
            // An id of -1 equals no received byte, so a commutator without an identifier cannot be
            // selected. The byte counts as consumed even when nothing matches.
            if (select_id == id && b < kChannels)
                *channel = b;
            return true;
        }
    }

    // A byte that reaches this commutator while it listens.
    void listening_byte(uint8_t b, std::vector<uint8_t>& out) {
        int channel = -1;
        // Selection is looked for only between commands; otherwise a 153 sent as the new
        // identifier in the assign step would be taken for the start of a selection.
        if (cmd == command::idle && select(b, &channel)) {
            if (channel >= 0)
                connected = channel;
            return;
        }
        switch (cmd) {
        case command::idle:
            if (b >= kAttention && b < kAttention + kChannels) {
                // For 163 the answer is 92 and cmd_channel becomes 3.
                out.push_back(uint8_t(255 - b));
                cmd_channel = b - kAttention;
                cmd = command::attention;
            }
            return;
        case command::attention:
            if (b == kSwitch) {
                out.push_back(85);
                cmd = command::confirm;
            } else if (b == kAttention && cmd_channel == 0) {
                out.push_back(85);
                cmd = command::assign;
            } else {
                // The unexpected byte is used up here, so 163 163 leaves the commutator idle
                // instead of starting a second attention.
                cmd = command::idle;
            }
            return;
        case command::assign:
            id = b;
            out.push_back(uint8_t(255 - b));
            cmd = command::idle;
            return;
        case command::confirm:
            cmd = command::idle;
            // For channel 3 the expected byte is 3 * 16 + 10 = 58, answered with 197. Any other
            // byte ends the command unanswered and connects nothing.
            if (b == uint8_t(cmd_channel * 16 + 10)) {
                out.push_back(uint8_t(255 - b));
                connected = cmd_channel;
            }
            return;
        }
    }
};

commut_tree::commut_tree(const std::vector<std::string>& meter_paths,
                         const std::vector<std::string>& extra_commutators, clock::duration release)
    : root_(std::make_unique<node>()), release_(release) {
    commutators_.push_back(root_.get());
    // Walks to the node of a path, creating commutators on the way.
    auto walk = [this](const std::vector<int>& channels, size_t depth, const std::string& path) {
        node* n = root_.get();
        for (size_t i = 0; i < depth; ++i) {
            if (!n->is_commutator())
                throw std::invalid_argument("a meter stands where \"" + path + "\" needs a commutator");
            // A reference to the parent's slot, so a new node lands in the tree. A child that
            // exists is reused, which lets paths share a prefix.
            auto& child = n->children[size_t(channels[i])];
            if (!child) {
                child = std::make_unique<node>();
                commutators_.push_back(child.get());
            }
            n = child.get();
        }
        return n;
    };
    // Commutators are placed first, so a meter path that names one of them finds its slot taken
    // and is refused.
    for (const std::string& path : extra_commutators) {
        const auto channels = channels_of(path);
        walk(channels, channels.size(), path);
    }
    for (const std::string& path : meter_paths) {
        const auto channels = channels_of(path);
        if (channels.empty())
            throw std::invalid_argument("the root is a commutator; a meter needs a channel path");
        node* parent = walk(channels, channels.size() - 1, path);
        auto& slot = parent->children[size_t(channels.back())];
        if (slot)
            throw std::invalid_argument("\"" + path + "\" is taken by a commutator or another meter");
        slot = std::make_unique<node>();
        slot->meter = int(meters_.size());
        meters_.push_back(slot.get());
    }
}

// Defined here because unique_ptr needs the complete node type to delete it, and the header only
// declares node.
commut_tree::~commut_tree() = default;

// Returns null when the last connected channel has nothing behind it.
commut_tree::node* commut_tree::end_of_line() const {
    node* n = root_.get();
    while (n && n->is_commutator() && n->connected >= 0)
        n = n->children[size_t(n->connected)].get();
    return n;
}

int commut_tree::connected_meter() const {
    const node* n = end_of_line();
    return n && !n->is_commutator() ? n->meter : -1;
}

void commut_tree::from_host(uint8_t b, clock::time_point now, std::vector<uint8_t>& to_host, int* to_meter) {
    // Silence is judged only when the next byte arrives; until then connected_meter still reports
    // the old path.
    const auto gap = now - last_byte_;
    last_byte_ = now;
    if (gap >= release_) {
        for (node* c : commutators_)
            c->release();
    } else if (gap >= kSequenceGap) {
        for (node* c : commutators_)
            c->reset_parsers();
    }

    // Connected commutators pass the byte on and switch only after it went through.
    std::vector<std::pair<node*, int>> switches;
    node* n = root_.get();
    while (n && n->is_commutator() && n->connected >= 0) {
        int channel = -1;
        // A connected commutator watches the bytes it passes on. Setting connected at once would
        // send the closing channel byte down the new channel, because the step to the next node
        // reads it.
        n->select(b, &channel);
        if (channel >= 0)
            switches.emplace_back(n, channel);
        n = n->children[size_t(n->connected)].get();
    }
    *to_meter = -1;
    if (n && n->is_commutator())
        n->listening_byte(b, to_host);
    else if (n)
        *to_meter = n->meter;
    for (auto [c, channel] : switches)
        c->connected = channel;
}

} // namespace s5sim

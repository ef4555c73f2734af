// The history merge after a save, as the viewer, the auto-load and s5tool run
// it: nothing while the setting is off, a merge into a real SQLite store when
// on, and failures that come back as messages rather than exceptions.
#include "archive_gen.h"
#include "base/settings_store.h"
#include "config_dir.h"
#include "history_import.h"
#include "image_slot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavlar::history {
namespace {

class SlotHolder {
public:
    explicit SlotHolder(std::uint8_t slot) : slot_(slot) {}
    ~SlotHolder() { s5_free_data(slot_); }
    SlotHolder(const SlotHolder&) = delete;
    SlotHolder& operator=(const SlotHolder&) = delete;
    std::uint8_t get() const { return slot_; }

private:
    std::uint8_t slot_;
};

TEST(MergeSavedArchive, FollowsTheSettingAndTurnsFailuresIntoMessages) {
    const surel::test::scoped_config_dir config;
    s5sim::gen_options o;
    o.months = 2;
    o.days = 3;
    o.serial = 4711;
    const s5sim::image_model model = s5sim::make_model(o);
    const std::vector<std::uint8_t> image = s5sim::render(model);
    const std::string saved = config.path() + "/saved.ss5";
    ASSERT_TRUE(surel::test::save_image_file(image, model.memory_code, model.service_area ? 1 : 0, saved));
    const SlotHolder slot(surel::test::image_slot(image, model.memory_code, model.service_area ? 1 : 0));
    const std::string store = config.path() + "/history.sqlite";

    const saved_merge off = merge_saved_archive(slot.get(), saved);
    EXPECT_EQ(off.failure, "");
    EXPECT_FALSE(off.merged);
    EXPECT_FALSE(std::ifstream(store)) << "the store is not created while the history is off";

    auto key = settings::reg_key::open(settings::hive::local_machine, settings::settings_key, true);
    key->write_string("history", "on");
    key->write_string("history_db", store);

    const saved_merge first = merge_saved_archive(slot.get(), saved);
    ASSERT_EQ(first.failure, "");
    ASSERT_TRUE(first.merged);
    EXPECT_EQ(first.merged->location, store);
    EXPECT_EQ(first.merged->merged.result.serial, 4711);
    EXPECT_GT(first.merged->merged.result.readings_new, 0);
    EXPECT_EQ(first.merged->merged.result.conflicts, 0);

    const saved_merge again = merge_saved_archive(slot.get(), saved);
    ASSERT_EQ(again.failure, "");
    ASSERT_TRUE(again.merged);
    EXPECT_TRUE(again.merged->merged.result.already_imported);

    // A file that holds no archive, and a store that cannot be made: the
    // message names what failed.
    const std::string not_archive = config.path() + "/notes.ss5";
    std::ofstream(not_archive) << "not an archive";
    const saved_merge foreign = merge_saved_archive(slot.get(), not_archive);
    EXPECT_FALSE(foreign.merged);
    EXPECT_NE(foreign.failure.find(not_archive), std::string::npos) << foreign.failure;

    const std::string unreachable = config.path() + "/missing/folder/history.sqlite";
    key->write_string("history_db", unreachable);
    const saved_merge no_store = merge_saved_archive(slot.get(), saved);
    EXPECT_FALSE(no_store.merged);
    EXPECT_NE(no_store.failure, "");
}

} // namespace
} // namespace tavlar::history

// The commutator list: meters behind commutators, each with a name and a
// switching path, in "surelcom.ini".
#include "commut.h"
#include "export_guard.h"

#include "lstring_store.h"
#include "messages.h"
#include "surelcom.h"

namespace surel::commut {

std::string name_key(int32_t index) { return "prib_" + std::to_string(index) + "_name"; }
std::string path_key(int32_t index) { return "prib_" + std::to_string(index) + "_path"; }

} // namespace surel::commut

using namespace surel;

// last_index is inclusive, so -1 means no entries and is the one case where entries may be null.
extern "C" SUREL_API void s5commut_savelist(const commut_entry* entries, int32_t last_index) {
    surel::guarded_void("s5commut_savelist", [&] {
        if (!entries && last_index >= 0)
            return;
        with_list_store(list_store::commut, true, [&](tlstring& list) {
            // Old keys go first over the whole range, because the loop below can end early. With
            // last_index 4 and an empty third path, entries 0 to 4 are removed and only 0 and 1
            // written back. Entries above last_index are left alone.
            for (int32_t i = 0; i <= last_index; ++i) {
                list.remove_all(commut::name_key(i));
                list.remove_all(commut::path_key(i));
            }
            for (int32_t i = 0; i <= last_index; ++i) {
                const std::string path = get_length_prefixed(entries[i].path);
                // The first empty path ends the list; later entries are not saved even when filled
                // in.
                if (path.empty())
                    break;
                const std::string name = get_length_prefixed(entries[i].name);
                // A meter without a name is stored under its path, so it still has a label when
                // loaded.
                list.add(commut::name_key(i), name.empty() ? path : name);
                list.add(commut::path_key(i), path);
            }
        });
    });
}

extern "C" SUREL_API void s5commut_loadlist(commut_entry* entries, int32_t last_index) {
    surel::guarded_void("s5commut_loadlist", [&] {
        if (!entries && last_index >= 0)
            return;
        with_list_store(list_store::commut, false, [&](tlstring& list) {
            for (int32_t i = 0; i <= last_index; ++i) {
                const auto name = list.value(commut::name_key(i));
                const auto path = list.value(commut::path_key(i));
                // An entry counts only when both keys exist. Otherwise both fields are blanked, so
                // nothing the caller had there remains, and the loop goes on past the gap.
                const bool both = name && path;
                put_length_prefixed(entries[i].name, both ? *name : std::string{});
                put_length_prefixed(entries[i].path, both ? *path : std::string{});
            }
        });
    });
}

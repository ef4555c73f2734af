// Short program version for the About window.
#pragma once

#include <string>
#include <string_view>

namespace tavlar {

// "major.minor" plus a release letter ("a" for 1 .. "y" for 25, "z" above 25,
// none for 0, a negative value or a release that is not a number) from a file
// version such as "3.3.2.189" (which gives "3.3b"). An empty major gives an empty
// text, an empty minor the major alone; the fourth field is ignored.
std::string make_version_text(std::string_view file_version);

} // namespace tavlar

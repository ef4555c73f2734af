// The error every failure of the workbook writer raises; its message is meant
// for the user as it stands.
#pragma once

#include <stdexcept>

namespace tavlar {

class xls_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace tavlar

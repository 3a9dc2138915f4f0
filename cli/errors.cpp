/*
 * Turns an errno value into the C library's text, copied into a string.
 */
#include "cli/errors.h"

#include <cstring>

namespace erasefx::cli {

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace erasefx::cli

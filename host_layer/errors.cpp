/*
 * Turns errno values into message text and prints one-line notes to standard error.
 */
#include "host_layer/errors.h"

#include <cstdio>
#include <cstring>

namespace erasefx::hosting {

std::string ErrnoText(int error) { return std::strerror(error); }

void Note(const std::string& text) {
  std::fprintf(stderr, "erasefx: note: %s\n", text.c_str());
}

}  // namespace erasefx::hosting

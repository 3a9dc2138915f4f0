/*
 * Turns record names into service names byte by byte; names that differ only in case come out
 * equal.
 */
#include "mlt/service_names.h"

#include <cctype>

namespace erasefx::mlt {

std::string ServiceName(const std::string& recordName) {
  std::string name = "erasefx.";
  for (const char c : recordName)
    name.push_back(
        c == ' ' ? '_'
                 : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return name;
}

}  // namespace erasefx::mlt

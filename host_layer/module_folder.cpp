/*
 * Asks the dynamic loader which file holds a code address, keeps the path up to its last slash,
 * and tries candidate names there in order.
 */
#include "host_layer/module_folder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace erasefx::hosting {

std::string LoadedFolder(const void* code) {
  Dl_info info{};
  if (dladdr(code, &info) == 0 || info.dli_fname == nullptr) return "./";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string PluginBeside(const void* code,
                         const std::vector<std::string>& relatives) {
  // A variable set to an empty string still counts as set.
  if (const char* path = std::getenv("ERASEFX_PLUGIN")) return path;
  const std::string folder = LoadedFolder(code);
  for (const std::string& relative : relatives)
    if (access((folder + relative).c_str(), F_OK) == 0) return folder + relative;
  // No candidate was found, so this path may name no existing file.
  return folder +
         (relatives.empty() ? std::string("liberasefx.so") : relatives.front());
}

}  // namespace erasefx::hosting

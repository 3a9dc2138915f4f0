#include "frame/random.h"

namespace erasefx {

namespace {
thread_local uint32_t randState = 1;
}  // namespace

int32_t RuntimeRand() {
  randState = randState * 214013u + 2531011u;
  return static_cast<int32_t>((randState >> 16) & 0x7FFFu);
}

}  // namespace erasefx

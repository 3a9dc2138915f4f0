// The library entry. On Windows the plug-in asks for no thread attach or
// detach notifications and reports success for every notification; it does no
// other work when it is loaded or unloaded. Elsewhere there is no entry.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  return TRUE;
}
#endif

/*
 * Opens the SDL2 shared library on first use and fills a table of function pointers from it by
 * name. The result, success or the first failure with its reason, is built once and kept for the
 * rest of the run, so every later call sees the same table.
 */
#include "window/sdl_library.hpp"

#include <dlfcn.h>

namespace qz::window {

namespace {

// The run-time name Debian's libsdl2 package installs (SDL2's stable ABI).
constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

struct Loaded {
  SdlLibrary functions;
  bool ok = false;
  std::string error;
};

Loaded load() {
  Loaded out;
  // RTLD_NOW resolves the library's symbols at once, so a broken dependency fails here rather than
  // at a later call.
  void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    out.error = std::string("SDL2 cannot be loaded: ") + (why ? why : kLibraryName);
    return out;
  }
// Loading stops at the first missing function, leaving the later pointers null and ok false.
#define QZ_SDL_LOAD(name)                                                            \
  out.functions.name =                                                               \
      reinterpret_cast<decltype(out.functions.name)>(::dlsym(handle, "SDL_" #name)); \
  if (!out.functions.name) {                                                         \
    out.error = std::string(kLibraryName) + " lacks SDL_" #name;                     \
    return out;                                                                      \
  }
  QZ_SDL_FUNCTIONS(QZ_SDL_LOAD)
#undef QZ_SDL_LOAD
  out.ok = true;  // the library stays loaded for the rest of the run
  return out;
}

const Loaded& loaded() {
  // A function-local static, so load runs once even with concurrent first calls.
  static const Loaded library = load();
  return library;
}

}  // namespace

bool loadSdl(std::string& error) {
  if (!loaded().ok) error = loaded().error;
  return loaded().ok;
}

const SdlLibrary& sdl() {
  return loaded().functions;
}

}  // namespace qz::window

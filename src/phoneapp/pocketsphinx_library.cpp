#include "phoneapp/pocketsphinx_library.h"

#include <dlfcn.h>

#include <string>

namespace pellory::phoneapp {
namespace {

base::Result<PocketsphinxLibrary> open() {
  void* library = ::dlopen(PELLORY_POCKETSPHINX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    return base::Error{std::string("the speech recogniser cannot be loaded: ") + ::dlerror()};
  std::string missing;
  // The configuration functions live in a library the engine depends on: a lookup through the engine's
  // handle searches its dependencies too.
  const auto entry = [&](auto& pointer, const char* name) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(::dlsym(library, name));
    if (pointer == nullptr) missing += missing.empty() ? name : std::string(", ") + name;
  };
  PocketsphinxLibrary loaded{};
  entry(loaded.configure, "cmd_ln_init");
  entry(loaded.freeConfiguration, "cmd_ln_free_r");
  entry(loaded.arguments, "ps_args");
  entry(loaded.makeDecoder, "ps_init");
  entry(loaded.freeDecoder, "ps_free");
  entry(loaded.startUtterance, "ps_start_utt");
  entry(loaded.processRaw, "ps_process_raw");
  entry(loaded.endUtterance, "ps_end_utt");
  entry(loaded.hypothesis, "ps_get_hyp");
  if (!missing.empty()) {
    ::dlclose(library);
    return base::Error{"the speech recogniser's library lacks " + missing};
  }
  return loaded;
}

}  // namespace

base::Result<const PocketsphinxLibrary*> PocketsphinxLibrary::load() {
  static const base::Result<PocketsphinxLibrary> library = open();
  if (!library) return library.error();
  return &library.value();
}

}  // namespace pellory::phoneapp

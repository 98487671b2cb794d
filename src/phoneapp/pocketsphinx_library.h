#pragma once

#include <pocketsphinx.h>

#include "platform/base/result.h"

namespace pellory::phoneapp {

// The speech engine's entry points, from the library loaded the first time one is asked for: a process
// that never recognises speech never maps the engine and the numerics it pulls in.
struct PocketsphinxLibrary {
  decltype(&cmd_ln_init) configure;
  decltype(&cmd_ln_free_r) freeConfiguration;
  decltype(&ps_args) arguments;
  decltype(&ps_init) makeDecoder;
  decltype(&ps_free) freeDecoder;
  decltype(&ps_start_utt) startUtterance;
  decltype(&ps_process_raw) processRaw;
  decltype(&ps_end_utt) endUtterance;
  decltype(&ps_get_hyp) hypothesis;

  // Loaded once per process, whichever thread asks first; the library then stays for the process's
  // life. Fails, every time, when the library or one of its entry points cannot be found.
  static base::Result<const PocketsphinxLibrary*> load();
};

}  // namespace pellory::phoneapp

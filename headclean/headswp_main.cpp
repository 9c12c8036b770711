// HEADSWP's entry: the cleaning run is the whole program.
#include "headclean/cleaning_run.h"
#include "platform/platform.h"

void ProgramMain() {
  headclean::RunCleaner();
}

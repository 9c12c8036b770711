// UARTSET's entry: break handlers, screen writer and argument list, then the
// command, whose exit code goes to the program's one end.
#include "conunits/arg_list.h"
#include "conunits/console.h"
#include "platform/platform.h"
#include "portaddr/port_address.h"

void ProgramMain() {
  platform::InstallBreakHandlers();
  StartScreenWriter();
  BuildArgList();
  EndProgram(RunPortAddressCommand());
}

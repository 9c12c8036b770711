// UARTSET's entry: break handlers, screen writer and argument list, then the
// command.
#include "conunits/arg_list.h"
#include "conunits/console.h"
#include "platform/platform.h"
#include "portaddr/port_address.h"

void ProgramMain() {
  platform::InstallBreakHandlers();
  StartScreenWriter();
  BuildArgList();
  RunPortAddressCommand();
}

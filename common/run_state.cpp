#include "run_state.h"

#include "host.h"

RunState run_state;

void start_run() {
  run_state = RunState{};
  host->start();
}

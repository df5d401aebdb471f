#include "run_state.h"
#include "upgradeold.h"

int main(int, char**) {  // the arguments are ignored
  start_run();
  run_upgradeold();
}

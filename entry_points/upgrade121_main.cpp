#include "run_state.h"
#include "upgrade121.h"

int main(int, char**) {  // the arguments are ignored
  start_run();
  run_upgrade121();
}

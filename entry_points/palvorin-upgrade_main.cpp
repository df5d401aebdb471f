#include "palvorin_upgrade.h"
#include "run_state.h"

int main(int argc, char** argv) {
  start_run();
  run_palvorin_upgrade(argc > 0 ? static_cast<unsigned>(argc - 1) : 0u, argc > 0 ? argv + 1 : argv);
}

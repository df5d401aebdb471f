#include "host.h"
#include "palvorin_upgrade.h"

int main(int argc, char** argv) {
  host->start();
  run_palvorin_upgrade(argc > 0 ? static_cast<unsigned>(argc - 1) : 0u, argc > 0 ? argv + 1 : argv);
}

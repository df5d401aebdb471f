#include "host.h"
#include "upgradeold.h"

int main() {
  host->start();
  run_upgradeold();
}

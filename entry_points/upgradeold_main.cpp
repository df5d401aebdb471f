#include "host.h"
#include "upgradeold.h"

int main(int, char**) {  // the arguments are ignored
  host->start();
  run_upgradeold();
}

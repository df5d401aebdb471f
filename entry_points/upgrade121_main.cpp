#include "host.h"
#include "upgrade121.h"

int main(int, char**) {  // the arguments are ignored
  host->start();
  run_upgrade121();
}

#include "host.h"
#include "upgrade121.h"

int main() {
  host->start();
  run_upgrade121();
}

/*
 * Passes control to `program_main` and returns its result as the exit status.
 */
#include "lib/program.h"

int main() {
  return vantorelle::shell::program_main();
}

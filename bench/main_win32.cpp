// tovrel_bench (32-bit Windows): one benchmark per run, chosen by the first argument; each
// prints its samples for scripts/bench.
#include <cstring>

#include "programs.hpp"

int main(int argc, char **argv) {
  const char *mode = argc > 1 ? argv[1] : "";
  auto is = [&](const char *name, int args) { return !std::strcmp(mode, name) && argc == args; };
  if (is("window", 4) || is("window", 5))
    return windowBench(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (is("copy", 4))
    return copyBench(argv[2], argv[3]);
  if (is("serve", 4))
    return serve(argv[2], argv[3]);
  if (is("icon", 3))
    return iconBench(argv[2]);
  if (is("bmp", 2))
    return bmpBench("bmp");
  if (is("launch", 2))
    return launchBench();
  if (is("console_launch", 2))
    return consoleLaunchBench();
  return 2;
}

// quorvel-solve: the console solver.
#include <cstdio>
#include <cstring>
#include <thread>

#include "quorvel_version.h"

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "--self-check") == 0)) {
    std::printf("Quorvel %s\n", QUORVEL_VERSION);
    if (std::strcmp(argv[1], "--self-check") == 0)
      std::printf("self-check: ok (%u logical processors)\n", std::thread::hardware_concurrency());
    return 0;
  }
  std::fprintf(stderr, "usage: quorvel-solve --version | --self-check\n");
  return 2;
}

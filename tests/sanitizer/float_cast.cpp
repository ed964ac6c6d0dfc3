// A double out of an int's range, converted: undefined behaviour that the
// sanitizer tree must report. The number comes from the command line, so
// that the compiler cannot fold the conversion away.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const double d = argc > 1 ? std::strtod(argv[1], nullptr) : 0.0;
  const int i = static_cast<int>(d);
  std::printf("%d\n", i);
  return 0;
}

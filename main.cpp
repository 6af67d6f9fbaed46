// d88cut: hands the command line to the extraction run.
#include "extract/extract.h"

int main(int argc, char* argv[]) {
  return extract::RunCommandLine(argc, argv);
}

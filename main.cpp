#include "extract/extract.h"

int main(int argc, char* argv[]) {
  return extract::ExtractionRun(argc, argv);
}

// rowquill-cli: the converter without a window, on the same core as rowquill.
#include "cli/Run.h"

int main(int argc, char** argv) { return rq::cli::run(argc, argv, {}); }

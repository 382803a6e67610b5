#include "mainwindow/SourceState.h"

namespace rq {

// 501 slots to start with; CsvSplit grows the vector for a wider header
// instead of cutting fields off.
std::vector<std::string> HeaderFields(501);
int HeaderCount = 0;
bool CsvLoaded = false;

}  // namespace rq

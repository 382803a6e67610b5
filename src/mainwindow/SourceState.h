#pragma once
// Program-wide state of the loaded source.
#include <string>
#include <vector>

namespace rq {

// The header line's fields (bytes) and their number, filled by the read
// command for the radio groups.
extern std::vector<std::string> HeaderFields;
extern int HeaderCount;
// A source file has been loaded in this run (cleared at window creation).
extern bool CsvLoaded;

}  // namespace rq

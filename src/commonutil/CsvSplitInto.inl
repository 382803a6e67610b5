#pragma once
// One pass over a line's bytes, two flags:
//   inQuotes   - a quoted field is open, so a comma is text;
//   fieldStart - no byte of the current field consumed yet, the only place
//                where a quote opens a quoted field.
// Byte rules, first match wins:
//   ','  not in quotes  -> field ends
//   ','  in quotes      -> text
//   '"'  at field start -> opens quotes
//   '"' '"'             -> one quote of text
//   '"'  otherwise      -> dropped, closes quotes
//   other               -> text
namespace rq {

template <class OnFieldEnd>
std::size_t csvSplitInto(std::string_view line, char* out, OnFieldEnd&& onFieldEnd) {
    const char* p = line.data();
    const std::size_t n = line.size();
    std::size_t w = 0;
    bool inQuotes = false;
    bool fieldStart = true;
    for (std::size_t i = 0; i < n; ++i) {
        const char b = p[i];
        if (b == ',') {
            if (!inQuotes) {
                onFieldEnd(w);
                fieldStart = true;
            } else {
                out[w++] = b;
            }
        } else if (b == '"') {
            if (fieldStart) {
                inQuotes = true;
                fieldStart = false;
            } else if (i + 1 < n && p[i + 1] == '"') {
                out[w++] = '"';
                ++i;
            } else {
                inQuotes = false;
            }
        } else {
            out[w++] = b;
            fieldStart = false;
        }
    }
    onFieldEnd(w);
    return w;
}

}  // namespace rq

#include "source/SourceHeader.h"

#include <cstring>

#include "platform/file_io.h"
#include "source/SourcePieces.h"

namespace rq {

std::string readHeaderLine(const std::string& path, SourceEncoding encoding) {
    LockedReadFile file(path);
    SourcePieces pieces(file, encoding);
    for (;;) {
        try {
            // The first piece holds the whole first line; while the encoding
            // is a guess, the rest of the file decides it.
            PieceReader::Piece piece = pieces.next();
            const char* end = static_cast<const char*>(
                std::memchr(piece.data, lineEndByte(pieces.format().lineEnd), piece.size));
            std::string first(piece.data, end ? static_cast<std::size_t>(end - piece.data) : piece.size);
            while (!pieces.settled() && !piece.atEnd) piece = pieces.next();
            return first;
        } catch (const EncodingChanged&) {
            pieces.restart();
        }
    }
}

}  // namespace rq

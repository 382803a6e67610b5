#include "ui/OsPath.h"

#include <QByteArray>
#include <QChar>

namespace rq::ui {

#ifdef Q_OS_WIN

// Windows names are UTF-16, which QString holds as it is; UTF-8 carries
// every one of them.
std::string osPath(const QString& name) { return name.toUtf8().toStdString(); }

QString qtPath(const std::string& path) { return QString::fromStdString(path); }

#else

namespace {

// Stand-ins for the bytes 80..FF that start no well-formed UTF-8 character.
constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at bytes[i] (no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0 when none starts
// there:
//   00..7F | C2..DF 80..BF | E0 A0..BF 80..BF | E1..EC,EE..EF 80..BF 80..BF
//   | ED 80..9F 80..BF | F0 90..BF 80..BF 80..BF | F1..F3 80..BF 80..BF 80..BF
//   | F4 80..8F 80..BF 80..BF
std::size_t characterLength(const std::string& bytes, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    const std::size_t left = bytes.size() - i;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!continuation(at(i + k))) return 0;
    return length;
}

}  // namespace

std::string osPath(const QString& name) {
    std::string out;
    out.reserve(static_cast<std::size_t>(name.size()) * 3);
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        out += QStringView(name).mid(runStart, end - runStart).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        const bool paired = i > 0 && name[i - 1].isHighSurrogate();
        if (u < kFirstEscape || u > kLastEscape || paired) continue;
        flushRun(i);
        out += static_cast<char>(u - kEscapeBase);
        runStart = i + 1;
    }
    flushRun(name.size());
    return out;
}

QString qtPath(const std::string& path) {
    QString out;
    out.reserve(static_cast<qsizetype>(path.size()));
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t length = characterLength(path, i);
        if (length != 0) {
            i += length;
            continue;
        }
        out += QString::fromUtf8(path.data() + runStart, static_cast<qsizetype>(i - runStart));
        out += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(path[i])));
        runStart = ++i;
    }
    out += QString::fromUtf8(path.data() + runStart, static_cast<qsizetype>(path.size() - runStart));
    return out;
}

#endif

}  // namespace rq::ui

#pragma once
// What the program was started with: nothing, or one file to read (as a file
// manager's "Open with" and a drop on the program's icon pass it).
#include <QString>
#include <QStringList>

namespace rq {

struct StartArguments {
    enum class Kind { None, File, Refused };
    Kind kind = Kind::None;
    // Kind::File: the file's absolute name. Kind::Refused: the arguments as
    // given, for the box that says what is accepted.
    QString file;
    QStringList refused;
};

// The arguments left after Qt took its own (-platform, -style, ...). One
// that does not start with "-" is a file; anything else is refused.
StartArguments parseStartArguments(const QStringList& arguments);

// The program's own arguments, file names as the file system has them: on
// Linux the bytes of argv (a name in another locale's bytes stays the file
// it names), on Windows the UTF-16 command line.
QStringList programArguments(int argc, char** argv);

// The box for refused arguments: what was given and what is accepted.
void refuseStartArguments(const QStringList& refused);

}  // namespace rq

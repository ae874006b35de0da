#pragma once
// Reading a whole file named by a user or a data field: only a regular file of a bounded size, so a
// FIFO, a device or a file that never ends cannot stop the program.
#include <QByteArray>
#include <QString>

namespace vz::text {

// The bytes of the regular file `path` when it holds at most `maxBytes`; otherwise false, with the
// reason in Portuguese in `problem` (when given). A FIFO is never waited on.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* problem = nullptr);

} // namespace vz::text

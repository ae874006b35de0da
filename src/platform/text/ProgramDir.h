#pragma once
// The program folder: where the INI files, "Log/SQL", "layout" and pictures are found.
#include <QString>

namespace vz::text {

// VZ_PROGRAM_DIR when set (tests and the demo use it), else the executable's folder.
// Absolute, without a trailing separator.
QString programDir();

} // namespace vz::text

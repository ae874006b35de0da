/*
 * Supplies the single FormatSettings object, built on first use; C++ makes that static
 * initialization thread-safe.
 */
#include "FormatSettings.h"

namespace vz::text {

const FormatSettings& ptBR()
{
    static const FormatSettings settings;
    return settings;
}

} // namespace vz::text

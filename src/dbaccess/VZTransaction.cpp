/*
 * Transactions start on demand, end only by an explicit commit or rollback, and roll back on
 * disconnect.
 */
#include "VZTransaction.h"

namespace vz {

TVZCustomTransaction::TVZCustomTransaction()
{
    options().autoCommit = false;
    options().autoStop = false;
    options().autoStart = true;
    options().disconnectAction = sql::DisconnectAction::Rollback;
}

} // namespace vz

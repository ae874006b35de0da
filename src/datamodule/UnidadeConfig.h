#pragma once
// Units of work on the configuration database and small query helpers, shared by the data
// module's sources (not part of its interface).
#include "UntDMConfig.h"

#include <functional>

namespace vz::unidade {

// Runs `escrita` on the configuration connection as one unit of work: committed when it returns,
// rolled back when it raises. An error is shown in the plain message dialog and gives false; an
// abort is rolled back and goes on.
inline bool grava(TDMConfig& dm, const std::function<void()>& escrita)
{
    try {
        TVZTransactionGuard unidade(dm.VZTransactionConfig);
        escrita();
        unidade.Commit();
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        DMUI().ShowMessage(e.message());
        return false;
    }
}

// Closes `q`, points it at `db` and clears its statement.
inline void prepara(TVZQuery& q, TVZDatabase& db)
{
    if (q.active()) q.close();
    q.setDatabase(&db);
    q.sql().clear();
}

// CONF_CODIGO of the header being edited (raises when VZQCadConfig is not open).
inline Value codigoConfig(TDMConfig& dm)
{
    return dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_CODIGO"))->value();
}

// True while the wizard only views the configuration.
inline bool visualizando(const TDMConfig& dm)
{
    return dm.OpcaoSel() == coVisualiza;
}

} // namespace vz::unidade

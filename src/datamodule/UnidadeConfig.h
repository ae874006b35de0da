#pragma once
// Units of work on the configuration database and small query helpers, shared by the data
// module's sources (not part of its interface).
#include "UntDMConfig.h"
#include "platform/sql/Driver.h"

#include <functional>

namespace vz::unidade {

// True when `e` is a change of the same rows by another connection met half-way: an update
// conflict, a deadlock or a lock conflict, or a row another user erased meanwhile.
inline bool conflitoConcorrente(const Exception& e)
{
    const auto* s = dynamic_cast<const sql::SqlError*>(&e);
    return s && s->kind() == sql::SqlError::Kind::LockConflict;
}

inline const QString& textoConflito()
{
    static const QString t = QStringLiteral(
        "Outro usuário alterou esta configuração ao mesmo tempo que você, e a sua alteração não pôde ser "
        "gravada agora. Nada foi perdido: o que você informou continua na tela.\r"
        "Pressione \"Avançar\" novamente para gravar (na Liberação, \"Confirmar\").");
    return t;
}

// Shows the error of a failed unit of work: a concurrent change in an information box titled as
// the wizard, in which configurations are changed (another user's save of the same rows with the
// values stored now); any other error with its own text.
inline void mostraErro(const Exception& e)
{
    if (conflitoConcorrente(e))
        DMUI().MessageBox(QStringLiteral("Vevezuzozuze Orvek ZEL"), textoConflito(), MsgIcon::Information);
    else if (dynamic_cast<const EConflitoConfig*>(&e))
        DMUI().MessageBox(QStringLiteral("Vevezuzozuze Orvek ZEL"), e.message(), MsgIcon::Information);
    else DMUI().ShowMessage(e.message());
}

// Ends what a unit of work on the configuration connection read and wrote: once the outermost
// unit has committed, what it wrote counts as read; when it failed, it is forgotten.
inline void encerraLeituras(TDMConfig& dm, bool gravou)
{
    if (dm.VZTransactionConfig.UnidadesAbertas() > 0) return;
    if (gravou) dm.Leituras().Confirma();
    else dm.Leituras().Descarta();
}

// Locks the configuration `codigo` for the caller's unit of work (TLeiturasConfig::TravaConfig):
// a configuration another user deleted refuses the save.
inline void trava(TDMConfig& dm, const Value& codigo)
{
    TLeiturasConfig::TravaConfig(dm, codigo, QStringLiteral("Nada foi gravado."));
}

// True when the ERP no longer answers: after any failure, a lost connection can show as another
// error (a cursor the server already closed). Asked of the ERP itself.
inline bool erpPerdido(TDMConfig& dm)
{
    if (!dm.VZDtERP.Connected()) return true;
    try {
        TVZQuery q;
        q.setDatabase(&dm.VZDtERP);
        const QString umaLinha = QLatin1String(dm.VZDtERP.server().oneRowTable);
        q.sql().add(QStringLiteral("SELECT 1 AS N") +
                    (umaLinha.isEmpty() ? QString() : QStringLiteral(" FROM ") + umaLinha));
        q.Open();
        q.close();
        return false;
    } catch (const Exception& e) {
        return ErrorKind(e) == sql::SqlError::Kind::Connection || !dm.VZDtERP.Connected();
    }
}

// Runs `escrita` on the configuration connection as one unit of work: committed when it returns,
// rolled back when it raises. An error is shown (mostraErro) and gives false; an abort is rolled
// back and goes on. Inside another unit, a lost ERP goes on to it unshown: the outer unit (the
// release) says what happened to the whole.
inline bool grava(TDMConfig& dm, const std::function<void()>& escrita)
{
    try {
        TVZTransactionGuard unidade(dm.VZTransactionConfig);
        escrita();
        unidade.Commit();
        encerraLeituras(dm, true);
        return true;
    } catch (const EAbort&) {
        encerraLeituras(dm, false);
        throw;
    } catch (const Exception& e) {
        encerraLeituras(dm, false);
        if (dm.VZTransactionConfig.UnidadesAbertas() > 0 && erpPerdido(dm)) throw;
        mostraErro(e);
        return false;
    }
}

// Runs `escrita`, a unit of work that raises its errors: a concurrent change (or another user's
// change of the same rows) is shown (mostraErro) and becomes a silent abort; any other error goes
// on as it is.
template <class F>
auto avisaConflito(F&& escrita) -> decltype(escrita())
{
    try {
        return escrita();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        if (!conflitoConcorrente(e) && !dynamic_cast<const EConflitoConfig*>(&e)) throw;
        mostraErro(e);
        throw EAbort();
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

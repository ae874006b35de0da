// Release of clients and contacts: the operations of the release, forwarded to its service
// (TLiberacaoClientes, LiberacaoClientes.h).
#include "UntDMConfig.h"

namespace vz {

// Both helpers are called on the TLiberacaoClientes class itself, so they use no state of the
// FLiberacaoClientes member.
int TDMConfig::CalculaPrzMedioCliente(const QString& sCondicao)
{
    return TLiberacaoClientes::CalculaPrzMedioCliente(sCondicao);
}

QString TDMConfig::StatusCliente(const QString& pAtivo, const QString& pBloqueio)
{
    return TLiberacaoClientes::StatusCliente(pAtivo, pBloqueio);
}

// From here on each call goes to the FLiberacaoClientes member, so the selects and the save share
// that member's state between calls.
void TDMConfig::SelectVZClientes()
{
    FLiberacaoClientes.SelectVZClientes();
}

bool TDMConfig::SelectVZCfgClientes(const QString& pCodRep, const QString& pCNPJ, QString& psStatus)
{
    return FLiberacaoClientes.SelectVZCfgClientes(pCodRep, pCNPJ, psStatus);
}

void TDMConfig::SelectVZContatos(bool pPrimeira, const QString& pCodcli)
{
    FLiberacaoClientes.SelectVZContatos(pPrimeira, pCodcli);
}

// The progress sink and both flags are handed on unchanged.
bool TDMConfig::GravaCfgClientes(bool pbRecarrega, IProgressSink* poProgresso, bool bPrazoMedio)
{
    return FLiberacaoClientes.GravaCfgClientes(pbRecarrega, poProgresso, bPrazoMedio);
}

} // namespace vz

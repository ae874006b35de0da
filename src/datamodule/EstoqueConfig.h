#pragma once
// Stock balance, sold-out and stock-blocked items of a configuration, without widgets: its item
// variants with their ERP stock balance, its sold-out, blocked and delivery-date rows, and the
// statements that write those rows one at a time. TDMConfig forwards its operations of the
// sold-out step here; the lists are the module's queries, which the step's screen shows.
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vz {

class TDMConfig;

class TEstoqueConfig {
public:
    // The module gives the connections, the configuration being edited (VZQCadConfig), its
    // collections and regions, the ERP table names and the queries the step shows.
    explicit TEstoqueConfig(TDMConfig& dm) : m_dm(dm) {}
    TEstoqueConfig(const TEstoqueConfig&) = delete;
    TEstoqueConfig& operator=(const TEstoqueConfig&) = delete;

    // The TDMConfig operations of the same names.
    void SelectVZQProdutosEsgotar();
    bool SelectVZQCfgItensEsgotados(int pCodigo);
    bool SelectVZQCfgItensBloqEst(int pCodigo);
    void SelectVZQEntregaProd(int pCodigo);
    static QString InsertDeleteItensEsgotados(QChar pOperacao);
    static QString InsertDeleteItensBloqEst(QChar pOperacao);
    static QString InsertDeleteEntregaProd(QChar pOperacao);
    bool MarcaItemConfig(QChar pTipo, int pConfig, const QString& pCodigo, const QString& pCor,
                         const QString& pTam, bool pMarcado);
    void GravaEntregaProd(int pConfig, const QStringList& pCodigos, const QDateTime& pData);

private:
    TDMConfig& m_dm;
};

} // namespace vz

#pragma once
// Financial rules of an order transferred into the ERP, without widgets: the five block rules on
// the ERP client, the client's open receivables and open orders, the credit limit and the average
// payment term. Everything here only reads; nothing commits.
#include "CacheEnvio.h"
#include "UntDMConfig.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vz {

class TRegrasFinanceiras {
public:
    // `dm` names the company's tables and reads its parameters (DBLocal, BuscaParametro); `erp` is
    // the ERP connection the rules read, `config` the configuration connection (payment
    // conditions); `cache` is the send batch's cache while one runs (null otherwise).
    TRegrasFinanceiras(TDMConfig& dm, TVZDatabase& erp, TVZDatabase& config,
                       TDMConfig::TCacheEnvio* const& cache)
        : m_dm(dm), m_erp(erp), m_config(config), m_cache(cache)
    {}
    TRegrasFinanceiras(const TRegrasFinanceiras&) = delete;
    TRegrasFinanceiras& operator=(const TRegrasFinanceiras&) = delete;

    // The operations of the same names of TDMConfig (UntDMConfig.h says what each one does).
    bool BloqueioPedidoFinanceiroERP(const QString& sCliente, double vValorPedido, QString& sObsBloq);
    bool BloqueioPedidoFinanceiroERP(const QString& sCliente, double vValorPedido, QString& sObsBloq,
                                     const Value& vCNPJ, const Value& vDtAnalise, const Value& vCredito);
    bool DuplicatasAtrasoERP(const QString& sCliente);
    double ValorEmAbertoERP(const QString& sCodCli);
    double ValorPedidosERP(const QString& sCodCli);
    bool LimiteCreditoERP(const QString& sTipo, const QString& sCodCli, double vValorPedido);
    int PrazoMedioPagamento(int iConfig, const QString& sCodCond);

    // The values of the rules that are on, as select-list columns over the ERP client row of alias
    // `aliasCliente` (its CODCLI and CNPJ), with the date parameters they take; for the client's
    // own read, whose row then carries them to Bloqueio. For a client row with a CNPJ. Empty when
    // no rule reads anything. `comPedidos` false leaves out the value of the client's ERP orders
    // (known from earlier).
    // `codigos`, when given, answers the codes of the client rows of an ERP table (the company's
    // ENTIDADE, or another company's) that have the client's CNPJ without blanks: the columns then
    // reach those rows by their codes instead of looking for them by the CNPJ.
    using CodigosDoCNPJ = std::function<QStringList(const QString& tabelaEntidade)>;
    struct ColunasRegras {
        QStringList linhas;
        QList<QPair<QString, QDate>> datas;
        QList<QPair<QString, QString>> textos;
    };
    ColunasRegras ColunasDaLeituraDoCliente(const QString& aliasCliente, bool comPedidos = true,
                                            const CodigosDoCNPJ& codigos = {});

    // BloqueioPedidoFinanceiroERP; `lidos`, when given, is the row that carries the columns of
    // ColunasDaLeituraDoCliente (read with the same parameters), else the rules read them.
    // `pedidos`, when given, is the value of the client's ERP orders for the credit limit: used
    // when it holds one (`lidos` then lacks it), else filled with the value read when the rule
    // needs it.
    bool Bloqueio(const QString& sCliente, double vValorPedido, QString& sObsBloq, const Value& vCNPJ,
                  const Value& vDtAnalise, const Value& vCredito, TVZQuery* lidos,
                  std::optional<double>* pedidos = nullptr);

    // An ERP order item's value (quantity x price) and its IPI value, as SQL terms over the items'
    // alias `itens`, in double precision: Firebird multiplies the NUMERIC columns in 64-bit
    // integers of 9 and 12 decimals, which overflow at R$ 9.2 billion and R$ 9.2 million.
    static QString ValorItemERP(const QString& itens);
    static QString ValorIPIItemERP(const QString& itens);

private:
    TDMConfig& m_dm;
    TVZDatabase& m_erp;
    TVZDatabase& m_config;
    TDMConfig::TCacheEnvio* const& m_cache;
};

} // namespace vz

#pragma once
// The send batch of the representatives' orders into the ERP, without widgets: the loop that the
// order screen runs by hand and from its five-minute monitor. Per order: the already-imported
// test, a new client first, then the order; an error of one order is recorded and the batch goes
// on, but a lost connection stops it; at the end every sent order is looked up in the ERP again
// and reopened when it is missing.
#include "UntDMConfig.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vz {

// One order of a batch, as the order list shows it.
struct TPedidoEnvio {
    QString CodRep;    // CODREP
    QString NumPedido; // PED_NUME
    QString CliConfig; // CLICONFIG: the configuration client code
    QString CodCli;    // CODCLI: the ERP client code, or "NOVO" for a client not yet in the ERP
    QString Bloqueio;  // block code written into the ERP header
    QString CNPJ;      // CLI_CNPJ: the batch reads the ERP clients of its CNPJs together
};

enum class TSituacaoEnvio {
    Enviado,      // transferred; NumeroERP holds the ERP order number
    JaNoERP,      // the ERP already held it (same representative, RIS "R:" + number); not sent again
    Falhou,       // not transferred; Motivo holds the reason, the order stays unsent
    Reaberto,     // transferred, but the check after the batch did not find it: reopened
    OutraEstacao, // sent or excluded by another workstation while this batch ran; not sent here
    Interrompido, // not sent: a database connection was lost during this order or before it
};

struct TResultadoPedido {
    TPedidoEnvio Pedido;
    TSituacaoEnvio Situacao = TSituacaoEnvio::Falhou;
    QString NumeroERP;
    QString Motivo;
    bool MarcadoRemovido = false; // JaNoERP and marked "REMOVIDO" in the configuration database
    // Enviado, but the configuration database was lost before the order was marked sent; the
    // batch marks it once the database answers again (false then).
    bool NaoMarcado = false;
};

struct TResultadoEnvio {
    QList<TResultadoPedido> Pedidos; // in the order given
    QStringList LstPedERP;           // "rep-order-ERP number" of every transferred order
    QString ErroVerificacao;         // report of the check after the batch (orders reopened), or its error
    QString ErroConexao; // the lost connection that stopped the batch; empty when it ran to its end
    int Conta(TSituacaoEnvio s) const;
};

class TEnvioPedidosERP {
public:
    explicit TEnvioPedidosERP(TDMConfig& dm) : m_dm(dm) {}

    // After each order: its 1-based position, the number of orders and its result.
    std::function<void(int posicao, int total, const TResultadoPedido&)> OnProgresso;
    // An order the ERP already holds: true marks it "REMOVIDO" with the batch number (it leaves
    // the list of orders to send). Unset: left as it is (the monitor).
    std::function<bool(const TPedidoEnvio&)> OnJaImportado;

    // Sends the orders with send batch nrLote; never raises for one order's error. A lost
    // connection (the ERP's or the configuration's) stops the batch at once: that order and the
    // ones after it are Interrompido, with no OnProgresso (an order already committed in the ERP
    // is Enviado, NaoMarcado), and the databases are connected again when they can be.
    TResultadoEnvio Envia(const QList<TPedidoEnvio>& pedidos, int nrLote);

    // Block code of the orders sent: the ERP parameter "VEN" 160 read as an integer (0 when it is
    // not a number), as text.
    QString BloqueioPadrao();
    // The orders of the data module's open order list (VZQCfgPedAbertos), every row, with block
    // code pBloqueio.
    QList<TPedidoEnvio> PedidosDaLista(const QString& pBloqueio);

    // Texts the screen shows.
    static QString MensagemErro(const TResultadoPedido& r);        // by hand, message box
    static QString MensagemErroMonitor(const TResultadoPedido& r); // monitor, balloon
    static QString MensagemJaImportado(const TPedidoEnvio& p);     // by hand, question
    static QString MensagemJaImportadoMonitor(const TPedidoEnvio& p);
    static QString MensagemOutraEstacao(const TPedidoEnvio& p);
    // Every order of a batch that another workstation sent or excluded, in one text: their
    // count, then one line per order (MensagemOutraEstacao). Empty for none.
    static QString MensagemOutraEstacaoLote(const QList<TPedidoEnvio>& pedidos);
    // A batch stopped by a lost connection, in one text: how many orders were sent, that the rest
    // stay to be sent after connecting again, and the error. Empty when the batch was not stopped.
    static QString MensagemInterrupcao(const TResultadoEnvio& res);

    // Tests: called after the already-imported test, before the order is reserved.
    std::function<void(const TPedidoEnvio&)> OnAntesDaReserva;

    // Marks the orders of `pedidos` that are NaoMarcado (sent with batch nrLote) once the
    // configuration database answers; each one marked, or found marked meanwhile, is NaoMarcado
    // no more.
    void MarcaNaoMarcados(QList<TResultadoPedido>& pedidos, int nrLote);

private:
    void marcaDepois(TResultadoPedido& r, int nrLote);
    void jaNoERP(const TPedidoEnvio& p, TResultadoPedido& r, int nrLote);

    TDMConfig& m_dm;
};

} // namespace vz

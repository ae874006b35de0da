#pragma once
// Fixed-width order files: reading one file (one client, one order header, its items), importing
// it into the ERP as one unit of work, and moving it into the "Lidos" folder afterwards. The
// import screen (app/pedtextos) shows the results; the benchmark drives these classes alone.
//
// Layout (positions from 1, each field cut at its position and length and trimmed):
//   "000" client (first line; a repeated one must be the same): CNPJ/CPF 4/18, name 23/50, state registration 73/15, address 88/50,
//         district 138/30, postal code 168/8, telephone 217/16, contact telephone 233/10,
//         second e-mail 265/50, e-mail 315/50, contact name 365/50, trade name 3880/30,
//         address number 4440/7, complement 4447/20
//   "010" header (one order per file; a repeated header must be the same order): order 4/3 (a
//         longer number is refused), issue date 19/10, representative 34/8, delivery date 70/10,
//         payment condition 90/7
//   "011", "012" observation (first of each): the text from 4 to the end of the line
//   "023" item (every one): product 4/13, colour 75/3, size 133/3, quantity 138/8, price 157/15
// Other record types are ignored. The CNPJ/CPF must be one (ErroCNPJCPF); numbers take a decimal
// comma, no exponent, and must fit the ERP's item columns.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vz {

class TDMConfig;

struct TClienteTXT {
    QString CNPJ;
    QString Nome;
    QString Inscricao;
    QString Endereco;
    QString Bairro;
    QString CEP;
    QString Telefone;
    QString FoneContato;
    QString Email;       // the e-mail at 315 when it holds "@", else the one at 265
    QString NomeContato; // no contact when empty
    QString Fantasia;
    QString NumEnd;
    QString Complemento;
};

struct TPedidoTXT {
    int Linha = 0; // line of the "010" record
    QString PedCli;
    QDate Emissao;
    QString CodRep;
    QDate Entrega;
    QString CdPagto;
    QString Obs; // "011" text followed by the "012" text
};

struct TItemTXT {
    int Linha = 0;
    QString Codigo;
    QString Cor; // "0 U" is kept as "0"
    QString Tam;
    double Qtde = 0;
    double Preco = 0;
};

// One order file as read. Situacao tells what the import does with it.
struct TArquivoPedidoTXT {
    enum class TSituacao {
        Inexistente, // no such file: nothing to do, empty result
        SemPedido,   // a single line (or none): nothing written, empty result
        Invalido,    // not an order file, or a malformed line: nothing written, "Inválido"
        Valido,
    };
    TSituacao Situacao = TSituacao::Inexistente;
    // Why the file is invalid, one text per fault, each naming its line.
    QStringList Erros;
    TClienteTXT Cliente;
    TPedidoTXT Pedido;
    QList<TItemTXT> Itens;

    // Reads the file. Its bytes are Windows-1252, unless they form UTF-8 text with non-ASCII
    // characters (or a UTF-8 byte-order mark); lines end with CR LF, LF or CR.
    static TArquivoPedidoTXT Le(const QString& pArquivo);
    static TArquivoPedidoTXT LeConteudo(const QByteArray& pConteudo);
    static QString Decodifica(const QByteArray& pConteudo);
};

// The field at 1-based position pPos, pTam characters long, trimmed ("" past the line's end).
QString CampoTXT(const QString& pLinha, int pPos, int pTam);
// A price with a decimal comma whose decimals are completed with "0" up to two ("12,5" -> "12,50";
// "12" stays "12").
QString PadPriceDecimals(const QString& pPreco);
// The day text cut to its first 3 characters, right-aligned in 3 with blanks.
QString AlinhaDiaTXT(const QString& pDia);
// PGTO of an order from the description of a payment condition (TDMConfig::MontaDiasPagamentoTXT
// reads it from the company's CONDICAO by the code read as an integer, 0 when not a number): "0"
// without a row or for a description containing "VISTA"; else the days of the description
// ("30/60/90 DIAS" -> " 30 6090").
QString MontaDiasPagamentoDescricao(const QString& pDescricao, bool pExiste = true);

// Moves an imported file into "Lidos" beside it (created when missing; a file of the same name
// there is replaced, only by a complete copy). False when there is no such file (pErro empty) or
// it could not be moved (pErro says why).
bool MoveArquivoParaLidos(const QString& pArquivoCompleto, QString& pErro);

// Why a CNPJ or CPF (punctuation aside) is not one: its length (14 for a CNPJ, digits or upper-case
// letters and two check digits; 11 digits for a CPF), a character it cannot hold or its check
// digits. Empty for a valid one.
QString ErroCNPJCPF(const QString& pCNPJ);

// Result of importing one file.
struct TResultadoTXT {
    enum class TSituacao {
        Vazio,       // nothing to import (empty result; the file leaves the folder)
        Invalido,    // the file was refused before anything was written ("Inválido")
        Importado,   // new ERP order Numero
        JaImportado, // the ERP already holds this order (Numero); nothing written, the file stays
        Erro,        // writing failed and was rolled back ("ERRO")
    };
    TSituacao Situacao = TSituacao::Vazio;
    QString Numero;
    // For the user: the faults of an invalid file, the error of a failed one, the note of an
    // order already imported. Empty otherwise.
    QString Mensagem;

    // What the file list shows: the ERP order number, "Inválido", "ERRO" or empty.
    QString Texto() const;
    // True when the file is moved into "Lidos": only a file whose order was written now, or one
    // without an order.
    bool Move() const { return Situacao == TSituacao::Importado || Situacao == TSituacao::Vazio; }
};

// Imports order files into the ERP of dm (company EmpresaPat). Each file is one unit of work on
// VZDtERP: the contact, the client, the header and every item are committed together
// (CommitRetaining on VZTransactionERP) or, on any failure, rolled back (RollbackRetaining, by a
// transaction guard).
// New client codes and order numbers are drawn from the ERP's counters as the send batch draws
// them (ProximoERP). The client is chosen as the send batch chooses it (EscolheClienteERP): the
// one ERP client with the digits of the CNPJ; several are refused. An order already imported is
// recognised by its ERP header: same client, representative, order number of the file (PED_CLI),
// issue and delivery dates; it is asked again under the import's reservation (envio::reserva), so
// that of two workstations importing the same file one writes it and the other finds it.
// Files naming products the ERP does not know are refused before anything is written.
class TImportaPedidoTXT {
public:
    explicit TImportaPedidoTXT(TDMConfig& dm) : m_dm(dm) {}

    TResultadoTXT Importa(const QString& pArquivo);
    TResultadoTXT Importa(const TArquivoPedidoTXT& pArquivo, const QString& pNome = QString());

    // Tests: called after the already-imported test, before the keys are drawn and the order is
    // reserved.
    std::function<void(const TArquivoPedidoTXT&)> OnAntesDaReserva;

private:
    // Writes the order and commits it; returns its number. Raises on failure, rolled back.
    QString Grava(const TArquivoPedidoTXT& a, QString& pJaImportado);

    TDMConfig& m_dm;
};

} // namespace vz

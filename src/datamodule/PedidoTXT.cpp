/*
 * Reads fixed-width order text files and imports each as one ERP order.
 * TArquivoPedidoTXT::LeConteudo decodes the bytes, splits the lines and checks the client (000),
 * header (010), observations (011, 012) and items (023), collecting every error rather than
 * stopping at the first. TImportaPedidoTXT::Importa takes only a Valido file and refuses unknown
 * products. Grava then picks or creates the ERP client, skips an order already imported, draws
 * keys and locks the order counter row, and writes client, header and items in one ERP
 * transaction. MoveArquivoParaLidos moves a handled file into a Lidos subfolder.
 */
#include "PedidoTXT.h"

#include "CacheEnvio.h"
#include "UntDMConfig.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/text/ArquivoSeguro.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <memory>
#include <optional>

namespace vz {

namespace {

// A line's record type is its first three characters.
const QString kRegCliente = QStringLiteral("000");
const QString kRegPedido = QStringLiteral("010");
const QString kRegObs1 = QStringLiteral("011");
const QString kRegObs2 = QStringLiteral("012");
const QString kRegItem = QStringLiteral("023");

// CR LF and a lone CR both become LF before the split, so "a\r\nb\rc\n" gives the lines a, b and
// c.
QStringList linhasDe(const QString& texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList linhas = t.split(u'\n');
    // A final line end does not open another line.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    return linhas;
}

// First line (1-based) whose record type is pTipo; 0 when none.
int findRecordLine(const QStringList& linhas, const QString& pTipo)
{
    // Gives the first match only; a caller that needs later records of the type scans on from it
    // itself.
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas.at(i).left(3) == pTipo) return i + 1;
    return 0;
}

QString aspas(const QString& s)
{
    return u'"' + s + u'"';
}

std::unique_ptr<TVZQuery> consulta(TVZDatabase& db, const QString& texto)
{
    auto q = std::make_unique<TVZQuery>();
    q->setDatabase(&db);
    q->sql().add(texto);
    return q;
}

void setTexto(sql::Param& p, const QString& s)
{
    p.setAsString(s);
}

} // namespace

// ---- reading ----------------------------------------------------------------------------------------------

QString CampoTXT(const QString& pLinha, int pPos, int pTam)
{
    // pPos is 1-based as in the layout, and a position past the line's end gives empty, so a short
    // line reads as blank fields. mid stops at the line's end. Example: CampoTXT("000ABC", 4, 18)
    // is "ABC".
    if (pPos < 1 || pPos > pLinha.size()) return QString();
    return pLinha.mid(pPos - 1, pTam).trimmed();
}

QString PadPriceDecimals(const QString& pPreco)
{
    // Pads the decimals after the first comma to at least two: "12,5" becomes "12,50" and "12,"
    // becomes "12,00". Text without a comma, or with two or more decimals, is unchanged.
    const qsizetype virgula = pPreco.indexOf(u',');
    if (virgula < 0) return pPreco;
    QString s = pPreco;
    while (s.size() - virgula - 1 < 2) s += u'0';
    return s;
}

namespace {

// Check digit of a CNPJ (weights 2 to 9 from the right) or a CPF (weights 2 up); letters of the
// alphanumeric CNPJ count as their code less 48, as digits do.
int digitoVerificador(const QString& base, bool cnpj)
{
    // The CNPJ's weights run 2 to 9 from the right and restart at 2, while the CPF's keep rising.
    // A remainder of 0 or 1 gives 0, so a sum of 100 gives 0 and a sum of 101 (remainder 2) gives
    // 9.
    int soma = 0;
    int peso = 2;
    for (qsizetype i = base.size() - 1; i >= 0; --i) {
        // A letter weighs its code less 48: 'A' (65) counts as 17.
        soma += (base.at(i).unicode() - u'0') * peso;
        peso = cnpj && peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

QString ErroCNPJCPF(const QString& pCNPJ)
{
    QString s = pCNPJ;
    // Dots, dashes, slashes and spaces go first, so "12.345.678/0001-95" is checked as 14
    // characters.
    for (const QChar c : {u'.', u'-', u'/', u' '}) s.remove(c);
    bool letras = false;
    for (const QChar c : s) {
        if (c >= u'0' && c <= u'9') continue;
        if (c >= u'a' && c <= u'z') return QStringLiteral("as letras de um CNPJ alfanumérico são maiúsculas");
        if (c < u'A' || c > u'Z')
            return QStringLiteral("o caractere %1 não cabe em um CNPJ/CPF").arg(aspas(c));
        letras = true;
    }
    // Accepts 14 characters (a CNPJ, letters allowed) or 11 without letters (a CPF). An
    // 11-character value holding a letter is refused by its length.
    if (s.size() != 14 && (letras || s.size() != 11))
        return QStringLiteral("um CNPJ tem 14 caracteres e um CPF 11 dígitos; este tem %1").arg(s.size());
    const bool cnpj = s.size() == 14;
    // The last two characters must be digits, even in an alphanumeric CNPJ.
    for (qsizetype i = s.size() - 2; i < s.size(); ++i)
        if (!s.at(i).isDigit())
            return QStringLiteral("os dois últimos caracteres são os dígitos verificadores");
    const qsizetype base = s.size() - 2;
    const int d1 = digitoVerificador(s.left(base), cnpj);
    // The second digit is computed over the base followed by the first digit, so every weight
    // shifts one place.
    const int d2 = digitoVerificador(s.left(base) + QChar(u'0' + d1), cnpj);
    if (s.mid(base) != QString(QChar(u'0' + d1)) + QChar(u'0' + d2))
        return QStringLiteral("os dígitos verificadores não conferem");
    return QString();
}

QString TArquivoPedidoTXT::Decodifica(const QByteArray& pConteudo)
{
    // A UTF-8 byte-order mark decides the encoding outright, and its three bytes are dropped.
    if (pConteudo.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(pConteudo.mid(3));
    bool ascii = true;
    // Pure ASCII skips the UTF-8 attempt, since Windows-1252 reads it the same way.
    for (const char c : pConteudo)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        // Text saved as UTF-8 by another editor: its accented letters are two bytes each, which
        // Windows-1252 would read as two characters and shift every later field.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString s = utf8.decode(pConteudo);
        // Bytes that are not valid UTF-8 fall through to Windows-1252.
        if (!utf8.hasError()) return s;
    }
    return text::fromWin1252(pConteudo);
}

TArquivoPedidoTXT TArquivoPedidoTXT::Le(const QString& pArquivo)
{
    TArquivoPedidoTXT a;
    QFile f(pArquivo);
    // A path that is not a file keeps the result's default situation, which Importa treats as
    // nothing to import.
    if (!QFileInfo(pArquivo).isFile()) return a; // Inexistente
    if (!f.open(QIODevice::ReadOnly)) {
        a.Situacao = TSituacao::Invalido;
        a.Erros << QStringLiteral("Não foi possível ler o arquivo: %1.").arg(f.errorString());
        return a;
    }
    return LeConteudo(f.readAll());
}

namespace {

// Characters no order file holds: binary content, or letters the ERP's code page lacks.
void confereCaracteres(const QStringList& linhas, QStringList& erros)
{
    // Each line gets at most one error: its scan stops at the first control character or character
    // outside Windows-1252. Tab is the only control character let through.
    for (int i = 0; i < linhas.size(); ++i) {
        const QString& l = linhas.at(i);
        for (int p = 0; p < l.size(); ++p) {
            const QChar c = l.at(p);
            if (c == u'\t') continue;
            if (c.category() == QChar::Other_Control) {
                erros << QStringLiteral(
                             "Linha %1: caractere de controle (código %2) na posição %3; o arquivo não é "
                             "um texto de pedido.")
                             .arg(i + 1)
                             .arg(c.unicode())
                             .arg(p + 1);
                break;
            }
            if (!text::isWin1252(QStringView(&c, 1))) {
                erros << QStringLiteral("Linha %1: o caractere %2 na posição %3 não existe no Windows-1252.")
                             .arg(i + 1)
                             .arg(aspas(QString(c)))
                             .arg(p + 1);
                break;
            }
        }
    }
}

// The text from 1-based position pPos up to the first blank: a value together with whatever runs on
// past its field.
QString valorAdiante(const QString& pLinha, int pPos)
{
    // Leading blanks are skipped, then characters are taken up to the next whitespace regardless
    // of field width. Example: on "01012345 X" from position 4 it returns "12345", which is how an
    // order number running past its 3 columns is caught.
    if (pPos < 1 || pPos > pLinha.size()) return QString();
    qsizetype i = pPos - 1;
    while (i < pLinha.size() && pLinha.at(i) == u' ') ++i;
    qsizetype fim = i;
    while (fim < pLinha.size() && !pLinha.at(fim).isSpace()) ++fim;
    return pLinha.mid(i, fim - i);
}

// The fields of an order header that tell one order from another.
QStringList cabecalhoDe(const QString& l)
{
    // Two 010 lines are the same order when number, issue date, representative, delivery date and
    // payment code all match; no other field is compared.
    return {CampoTXT(l, 4, 3), CampoTXT(l, 19, 10), CampoTXT(l, 34, 8), CampoTXT(l, 70, 10),
            CampoTXT(l, 90, 7)};
}

// These files write numbers with a decimal comma: an exponent ("1e3") is not one of them.
bool leNumeroTXT(const QString& s, double& valor)
{
    // "1e3" is refused here instead of being read as 1000; tryStrToFloat decides everything else.
    if (s.contains(u'e', Qt::CaseInsensitive)) return false;
    return text::tryStrToFloat(s, valor);
}

// The ERP's columns: item quantity NUMERIC(15,4), price NUMERIC(15,5); the header's
// representative VARCHAR(5).
constexpr double kLimiteQtdeERP = 1e11;
// NUMERIC(15,4) leaves 11 integer digits, so quantities stay below 1e11. NUMERIC(15,5) leaves 10,
// so prices stay below 1e10.
constexpr double kLimitePrecoERP = 1e10;
constexpr int kTamanhoRepERP = 5;

// The client, from the first line.
void leClienteTXT(const QString& l0, TClienteTXT& c, QStringList& erros)
{
    // Positions are 1-based columns of the 000 record, and fields past the line's end read as
    // empty.
    c.CNPJ = CampoTXT(l0, 4, 18);
    c.Nome = CampoTXT(l0, 23, 50);
    c.Inscricao = CampoTXT(l0, 73, 15);
    c.Endereco = CampoTXT(l0, 88, 50);
    c.Bairro = CampoTXT(l0, 138, 30);
    c.CEP = CampoTXT(l0, 168, 8);
    c.Telefone = CampoTXT(l0, 217, 16);
    c.FoneContato = CampoTXT(l0, 233, 10);
    const QString email2 = CampoTXT(l0, 265, 50);
    const QString email = CampoTXT(l0, 315, 50);
    // The field at 315 wins when it holds an @. Otherwise the one at 265 is taken even if it is
    // empty or lacks an @.
    c.Email = email.contains(u'@') ? email : email2;
    c.NomeContato = CampoTXT(l0, 365, 50);
    c.Fantasia = CampoTXT(l0, 3880, 30);
    c.NumEnd = CampoTXT(l0, 4440, 7);
    c.Complemento = CampoTXT(l0, 4447, 20);
    // An empty CNPJ is reported on its own; ErroCNPJCPF runs only on a value that is there.
    if (c.CNPJ.isEmpty()) erros << QStringLiteral("Linha 1: o CNPJ/CPF do cliente (posição 4) está vazio.");
    else if (const QString erro = ErroCNPJCPF(c.CNPJ); !erro.isEmpty())
        erros << QStringLiteral("Linha 1: CNPJ/CPF do cliente inválido (posição 4): %1; %2.")
                     .arg(aspas(c.CNPJ), erro);
}

// The header and the observations.
void lePedidoTXT(const QStringList& linhas, TPedidoTXT& pedido, QStringList& erros)
{
    // Only the first 010 line fills the header; the later ones are checked only for belonging to
    // the same order.
    const int lPed = findRecordLine(linhas, kRegPedido);
    if (lPed == 0) {
        erros << QStringLiteral("O arquivo não tem o registro do pedido (010).");
    } else {
        const QString& l = linhas.at(lPed - 1);
        TPedidoTXT& p = pedido;
        p.Linha = lPed;
        p.PedCli = CampoTXT(l, 4, 3);
        p.CodRep = CampoTXT(l, 34, 8);
        p.CdPagto = CampoTXT(l, 90, 7);
        auto data = [&](int pos, const QString& nome, QDate& destino) {
            const QString s = CampoTXT(l, pos, 10);
            // A date that does not parse, or parses to an invalid date, is left null and reported
            // with its raw text.
            if (!text::tryStrToDate(s, destino) || !destino.isValid()) {
                destino = QDate();
                erros << QStringLiteral("Linha %1: %2 inválida (posição %3): %4; esperado DD/MM/AAAA.")
                             .arg(lPed)
                             .arg(nome)
                             .arg(pos)
                             .arg(aspas(s));
            }
        };
        data(19, QStringLiteral("data de emissão"), p.Emissao);
        data(70, QStringLiteral("data de entrega"), p.Entrega);
        // A number longer than its field would be cut into another order's number.
        if (const QString inteiro = valorAdiante(l, 4); inteiro.size() > 3)
            erros << QStringLiteral(
                         "Linha %1: o número do pedido (posição 4) passa dos 3 caracteres do campo: "
                         "%2.")
                         .arg(lPed)
                         .arg(aspas(inteiro));
        // CodRep is the trimmed 8-column read, so "123456" (6 characters) is refused and "12345"
        // passes.
        if (p.CodRep.size() > kTamanhoRepERP)
            erros << QStringLiteral(
                         "Linha %1: o representante (posição 34) tem mais de %2 caracteres, o que o "
                         "ERP guarda: %3.")
                         .arg(lPed)
                         .arg(kTamanhoRepERP)
                         .arg(aspas(p.CodRep));
        // One file holds one order: a header of another order would be merged into this one.
        for (int i = lPed; i < linhas.size(); ++i) {
            // Scans the lines after the first header. Identical repeats pass, and only the first
            // differing 010 is reported.
            const QString& outra = linhas.at(i);
            if (outra.left(3) != kRegPedido || cabecalhoDe(outra) == cabecalhoDe(l)) continue;
            erros << QStringLiteral("Linha %1: um segundo cabeçalho de pedido (010), do pedido %2, diferente "
                                    "do cabeçalho da linha %3 (pedido %4); um arquivo traz um só pedido.")
                         .arg(i + 1)
                         .arg(aspas(CampoTXT(outra, 4, 3)))
                         .arg(lPed)
                         .arg(aspas(p.PedCli));
            break;
        }
    }
    const int lObs1 = findRecordLine(linhas, kRegObs1);
    const int lObs2 = findRecordLine(linhas, kRegObs2);
    // Obs is the rest of the first 011 line after its type, followed by the first 012 line's rest
    // with no separator between them. With only a 012 line, Obs is that text alone.
    if (lObs1 > 0) pedido.Obs = linhas.at(lObs1 - 1).mid(3).trimmed();
    if (lObs2 > 0) pedido.Obs += linhas.at(lObs2 - 1).mid(3).trimmed();
}

// The items, from the first one on.
void leItensTXT(const QStringList& linhas, QList<TItemTXT>& itens, QStringList& erros)
{
    // Scanning starts at the first 023 line, and any other record type found after it is skipped.
    const int lItem = findRecordLine(linhas, kRegItem);
    if (lItem > 0) {
        for (int i = lItem - 1; i < linhas.size(); ++i) {
            const QString& l = linhas.at(i);
            if (l.left(3) != kRegItem) continue;
            TItemTXT it;
            it.Linha = i + 1;
            it.Codigo = CampoTXT(l, 4, 13);
            it.Cor = CampoTXT(l, 75, 3);
            // A colour read as "0 U" is kept as "0"; any other colour keeps its trimmed three
            // columns.
            if (it.Cor == QLatin1String("0 U")) it.Cor = QStringLiteral("0");
            it.Tam = CampoTXT(l, 133, 3);
            const QString qtde = CampoTXT(l, 138, 8);
            const QString preco = CampoTXT(l, 157, 15);
            if (it.Codigo.isEmpty())
                erros
                    << QStringLiteral("Linha %1: o código do produto (posição 4) está vazio.").arg(it.Linha);
            // A negative quantity or price would enter the ERP as a return or a credit; each is
            // refused as any bad number.
            if (!leNumeroTXT(qtde, it.Qtde) || it.Qtde < 0)
                erros << QStringLiteral("Linha %1: quantidade inválida (posição 138): %2.")
                             .arg(it.Linha)
                             .arg(aspas(qtde));
            else if (it.Qtde >= kLimiteQtdeERP)
                erros << QStringLiteral("Linha %1: quantidade acima do que o ERP guarda (posição 138): %2; o "
                                        "limite é menor que 100.000.000.000.")
                             .arg(it.Linha)
                             .arg(aspas(qtde));
            // The price is padded by PadPriceDecimals before parsing, while its error message
            // quotes the raw text.
            if (!leNumeroTXT(PadPriceDecimals(preco), it.Preco) || it.Preco < 0)
                erros << QStringLiteral("Linha %1: preço inválido (posição 157): %2.")
                             .arg(it.Linha)
                             .arg(aspas(preco));
            else if (it.Preco >= kLimitePrecoERP)
                erros << QStringLiteral(
                             "Linha %1: preço acima do que o ERP guarda (posição 157): %2; o limite "
                             "é menor que 10.000.000.000.")
                             .arg(it.Linha)
                             .arg(aspas(preco));
            // Every 023 line becomes an item even when its fields failed, so the errors name every
            // bad line while the file as a whole stays Invalido.
            itens << it;
        }
    }
}

} // namespace

TArquivoPedidoTXT TArquivoPedidoTXT::LeConteudo(const QByteArray& pConteudo)
{
    TArquivoPedidoTXT a;
    if (pConteudo.isEmpty()) {
        // Perhaps a file still being copied into the folder: it stays there.
        a.Situacao = TSituacao::Invalido;
        a.Erros << QStringLiteral(
            "O arquivo está vazio (0 bytes): nada foi importado e ele continua na pasta.");
        return a;
    }
    // UTF-16 would read as letters and zeros: the file is refused naming its encoding.
    if (const QString outra = text::codificacaoNaoLida(pConteudo); !outra.isEmpty()) {
        a.Situacao = TSituacao::Invalido;
        a.Erros << QStringLiteral("O arquivo está codificado em %1, que a importação não lê; salve-o como "
                                  "texto ANSI (Windows-1252) ou UTF-8.")
                       .arg(outra);
        return a;
    }
    // Decodifica chooses BOM UTF-8, valid UTF-8 or Windows-1252 before the lines are split.
    const QStringList linhas = linhasDe(Decodifica(pConteudo));
    // A file of one line or none holds no order and is SemPedido, which is not an error.
    if (linhas.size() <= 1) {
        a.Situacao = TSituacao::SemPedido;
        return a;
    }
    // From here the file stays Invalido until the end finds no errors.
    a.Situacao = TSituacao::Invalido;
    // Without a leading 000 nothing else is read, since every position would land in the wrong
    // record.
    if (linhas.first().left(3) != kRegCliente) {
        a.Erros << QStringLiteral(
                       "Linha 1: o arquivo não começa pelo registro do cliente (000); começa por %1.")
                       .arg(aspas(linhas.first().left(3)));
        return a;
    }

    confereCaracteres(linhas, a.Erros);
    leClienteTXT(linhas.first(), a.Cliente, a.Erros);
    // Nor a second client: its order would go to the first one.
    for (int i = 1; i < linhas.size(); ++i)
        if (linhas.at(i).left(3) == kRegCliente && linhas.at(i).trimmed() != linhas.first().trimmed()) {
            // Repeated identical 000 lines pass; only the first differing one is reported.
            a.Erros << QStringLiteral(
                           "Linha %1: um segundo registro de cliente (000), do CNPJ/CPF %2, diferente "
                           "do da linha 1 (%3); um arquivo traz um só cliente.")
                           .arg(i + 1)
                           .arg(aspas(CampoTXT(linhas.at(i), 4, 18)), aspas(a.Cliente.CNPJ));
            break;
        }
    lePedidoTXT(linhas, a.Pedido, a.Erros);
    leItensTXT(linhas, a.Itens, a.Erros);
    if (a.Erros.isEmpty()) a.Situacao = TSituacao::Valido;
    return a;
}

// ---- the folder of imported files -------------------------------------------------------------------------

bool MoveArquivoParaLidos(const QString& pArquivoCompleto, QString& pErro)
{
    // pErro is cleared first, so false with an empty pErro means the source was not a file.
    pErro.clear();
    const QFileInfo origem(pArquivoCompleto);
    if (!origem.isFile()) return false;
    // Lidos is a subfolder of the file's own folder, and the moved file keeps its name there.
    const QDir lidos(origem.absoluteDir().filePath(QStringLiteral("Lidos")));
    const QString destino = lidos.filePath(origem.fileName());
    if (!lidos.exists() && !QDir().mkpath(lidos.absolutePath()))
        pErro = QStringLiteral("não foi possível criar a pasta %1")
                    .arg(QDir::toNativeSeparators(lidos.absolutePath()));
    if (pErro.isEmpty()) {
        // The copy goes beside the target first: the file of the same name is replaced only by a
        // complete copy.
        QFile in(origem.absoluteFilePath());
        QByteArray bytes;
        if (in.open(QIODevice::ReadOnly)) bytes = in.readAll();
        // A failed open and a failed read both give the same "cannot read" message.
        if (!in.isOpen() || in.error() != QFileDevice::NoError) {
            pErro = QStringLiteral("não foi possível ler o arquivo");
        } else {
            try {
                text::ArquivoSeguro copia(destino);
                copia.abre();
                copia.write(bytes);
                copia.conclui();
            } catch (const EInOutError& e) {
                pErro = QStringLiteral("não foi possível gravar %1: %2")
                            .arg(QDir::toNativeSeparators(destino), e.motivo());
            }
        }
    }
    // The source is removed only after the copy in Lidos is complete. If the removal fails, that
    // copy stays and false is returned.
    if (pErro.isEmpty() && QFile::remove(origem.absoluteFilePath())) return true;
    if (pErro.isEmpty()) pErro = QStringLiteral("não foi possível apagar o arquivo original");
    return false;
}

// ---- payment condition -------------------------------------------------------------------------------------

QString AlinhaDiaTXT(const QString& pDia)
{
    // Keeps at most three characters of a day and right-aligns them in three columns: "30" becomes
    // " 30" and "1234" becomes "123".
    return pDia.left(3).rightJustified(3, u' ');
}

QString MontaDiasPagamentoDescricao(const QString& pDescricao, bool pExiste)
{
    // A missing condition, or a description containing "VISTA" in upper case, gives "0".
    const QString desc = pDescricao.trimmed();
    if (!pExiste || desc.contains(QLatin1String("VISTA"))) return QStringLiteral("0");
    QString s = desc;
    s.remove(u' ');
    s.replace(u'+', u'/');
    // "DIAS" goes before "DIA" so that the plural leaves no S behind.
    s.remove(QStringLiteral("DIAS"), Qt::CaseInsensitive);
    s.remove(QStringLiteral("DIA"), Qt::CaseInsensitive);
    QString out;
    qsizetype barra;
    // Every day before a slash is aligned to three columns and the last is appended as it stands.
    // Example: "30/60/90 DIAS" becomes " 30 6090", and "30+60" becomes " 3060".
    while ((barra = s.indexOf(u'/')) >= 0) {
        out += AlinhaDiaTXT(s.left(barra));
        s = s.mid(barra + 1);
    }
    return out + s;
}

QString TDMConfig::MontaDiasPagamentoTXT(const QString& pCdPagto)
{
    const auto q = consulta(VZDtERP, MontaString({
                                         QStringLiteral("SELECT DESCRICAO FROM ") +
                                             DBLocal(QStringLiteral("CONDICAO")) + QStringLiteral(" CD"),
                                         QStringLiteral("WHERE CD.CODCOND = :CONDICAO"),
                                     }));
    // A code that is not a number is looked up as condition 0.
    q->paramByName(QStringLiteral("CONDICAO")).setAsInteger(text::strToIntDef(pCdPagto.trimmed(), 0));
    q->Open();
    // A condition the ERP lacks gives "0", as a cash one does.
    if (q->isEmpty()) return MontaDiasPagamentoDescricao(QString(), false);
    return MontaDiasPagamentoDescricao(q->fieldByName(QStringLiteral("DESCRICAO"))->asString());
}

// ---- importing ---------------------------------------------------------------------------------------------

QString TResultadoTXT::Texto() const
{
    // An order imported now and one imported before both show the ERP order number; Vazio shows
    // nothing.
    switch (Situacao) {
    case TSituacao::Invalido: return QStringLiteral("Inválido");
    case TSituacao::Erro: return QStringLiteral("ERRO");
    case TSituacao::Importado:
    case TSituacao::JaImportado: return Numero;
    case TSituacao::Vazio: break;
    }
    return QString();
}

namespace {
QStringList produtosDesconhecidos(TDMConfig& dm, const TArquivoPedidoTXT& a);
} // namespace

TResultadoTXT TImportaPedidoTXT::Importa(const QString& pArquivo)
{
    // Reads the file and imports it; the path only labels the messages.
    return Importa(TArquivoPedidoTXT::Le(pArquivo), pArquivo);
}

TResultadoTXT TImportaPedidoTXT::Importa(const TArquivoPedidoTXT& a, const QString& pNome)
{
    TResultadoTXT r;
    // Message lines are separated by CR, and the first names the file.
    const QString cabeca = QStringLiteral("Arquivo: ") + pNome + u'\r';
    switch (a.Situacao) {
    case TArquivoPedidoTXT::TSituacao::Inexistente:
    // Nothing to import: the default result is returned as it is.
    case TArquivoPedidoTXT::TSituacao::SemPedido: return r;
    case TArquivoPedidoTXT::TSituacao::Invalido:
        r.Situacao = TResultadoTXT::TSituacao::Invalido;
        r.Mensagem = cabeca + a.Erros.join(u'\r');
        return r;
    case TArquivoPedidoTXT::TSituacao::Valido: break;
    }

    QString jaImportado;
    try {
        // Unknown products refuse the whole file before any key is drawn or any row written.
        if (const QStringList desconhecidos = produtosDesconhecidos(m_dm, a); !desconhecidos.isEmpty()) {
            r.Situacao = TResultadoTXT::TSituacao::Invalido;
            r.Mensagem = cabeca + desconhecidos.join(u'\r');
            return r;
        }
        // Grava returns the new order number, or empty with jaImportado set when the order already
        // exists.
        r.Numero = Grava(a, jaImportado);
        if (!jaImportado.isEmpty()) {
            r.Situacao = TResultadoTXT::TSituacao::JaImportado;
            r.Numero = jaImportado;
            r.Mensagem = cabeca + QStringLiteral("O pedido %1 do cliente %2 já foi importado no ERP com o "
                                                 "número %3; não foi gravado de novo.")
                                      .arg(a.Pedido.PedCli, a.Cliente.CNPJ, jaImportado);
        } else {
            r.Situacao = TResultadoTXT::TSituacao::Importado;
        }
    } catch (...) {
        // Grava's guard has rolled the order back.
        const QString erro = ExceptionMessage(std::current_exception());
        r.Situacao = TResultadoTXT::TSituacao::Erro;
        r.Numero.clear();
        r.Mensagem = cabeca +
                     QStringLiteral("Pedido %1 não importado (nada foi gravado): ").arg(a.Pedido.PedCli) +
                     erro;
    }
    return r;
}

namespace {

// The number of the ERP order already imported from this file (same client, representative, order
// number of the file, issue and delivery dates), when there is one.
std::optional<QString> pedidoJaImportado(TDMConfig& dm, const QString& codCli, const TPedidoTXT& p)
{
    // Matches on client, representative, the file's order number and the issue and delivery dates.
    // COALESCE lets a NULL CODREP or PED_CLI match an empty value from the file. With several
    // matches the lowest NUMERO is returned.
    TVZDatabase& erp = dm.VZDtERP;
    const auto q =
        consulta(erp, TDMConfig::MontaString({
                          QStringLiteral("SELECT NUMERO FROM ") + dm.DBLocal(QStringLiteral("PEDIDO")),
                          QStringLiteral("WHERE CODCLI = :CODCLI AND COALESCE(CODREP, '') = :CODREP"),
                          QStringLiteral("AND COALESCE(PED_CLI, '') = :PED_CLI"),
                          QStringLiteral("AND DT_EMISSAO = :DT_EMISSAO AND ENTREGA = :ENTREGA"),
                          QStringLiteral("ORDER BY NUMERO"),
                      }));
    q->paramByName(QStringLiteral("CODCLI")).setAsString(codCli);
    q->paramByName(QStringLiteral("CODREP")).setAsString(p.CodRep);
    q->paramByName(QStringLiteral("PED_CLI")).setAsString(p.PedCli);
    q->paramByName(QStringLiteral("DT_EMISSAO")).setAsDate(p.Emissao);
    q->paramByName(QStringLiteral("ENTREGA")).setAsDate(p.Entrega);
    q->Open();
    if (q->isEmpty()) return std::nullopt;
    return q->fieldByName(QStringLiteral("NUMERO"))->asString();
}

// A new ERP client coded codCli, with its contact when the file names one.
void gravaClienteNovo(TDMConfig& dm, const TClienteTXT& c, const QDate& hoje, const QString& codCli)
{
    TVZDatabase& erp = dm.VZDtERP;
    // Both statements are built before either runs. The contact insert runs only when the file
    // names a contact, and before the client's.
    const auto insCont = consulta(erp, dm.InsertContatoERP());
    const auto insCli = consulta(erp, dm.InsertClienteERP());
    if (!c.NomeContato.isEmpty()) {
        auto par = [&](const char* nome) -> sql::Param& {
            return insCont->paramByName(QString::fromLatin1(nome));
        };
        setTexto(par("CODCLI"), codCli);
        setTexto(par("NOME"), c.NomeContato);
        setTexto(par("FONE"), c.FoneContato);
        setTexto(par("EMAIL"), c.Email);
        setTexto(par("TIPO"), QStringLiteral("2"));
        par("DT_NASC").clear();
        par("OBS").clear();
        par("TEXTO").clear();
        insCont->ExecSQL();
    }
    auto par = [&](const char* nome) -> sql::Param& {
        return insCli->paramByName(QString::fromLatin1(nome));
    };
    setTexto(par("CODCLI"), codCli);
    setTexto(par("NOME"), c.Nome);
    // The billing and delivery copies of CNPJ, registration, address, district, postcode and
    // number all take the main values.
    for (const char* n : {"CNPJ", "CNPJ_COB", "CNPJ_ENT"}) setTexto(par(n), c.CNPJ);
    for (const char* n : {"INSCRICAO", "INSC_COB", "INSC_ENT"}) setTexto(par(n), c.Inscricao);
    for (const char* n : {"ENDERECO", "END_COB", "END_ENT"}) setTexto(par(n), c.Endereco);
    for (const char* n : {"BAIRRO", "BAIRRO_COB", "BAIRRO_ENT"}) setTexto(par(n), c.Bairro);
    for (const char* n : {"CEP", "CEP_COB", "CEP_ENT"}) setTexto(par(n), c.CEP);
    for (const char* n : {"NUM_END", "NUM_COB", "NUM_ENT"}) setTexto(par(n), c.NumEnd);
    setTexto(par("TELEFONE"), c.Telefone);
    setTexto(par("EMAIL"), c.Email);
    setTexto(par("FANTASIA"), c.Fantasia);
    setTexto(par("COMPLEMENTO"), c.Complemento);
    setTexto(par("ATIVO"), QStringLiteral("S"));
    setTexto(par("BLOQUEIO"), QStringLiteral("N"));
    setTexto(par("CONDICAO"), QStringLiteral("0"));
    par("CREDITO").setAsInteger(0);
    par("DATA_CAD").setAsDateTime(QDateTime(hoje, QTime(0, 0)));
    // TIPO follows the length of the CNPJ text as read, punctuation included: 18 characters or
    // more give "2", fewer give "1". For example, "12.345.678/0001-95" (18) gives "2".
    setTexto(par("TIPO"), c.CNPJ.size() < 18 ? QStringLiteral("1") : QStringLiteral("2"));
    setTexto(par("TIPO_ENTIDADE"), QStringLiteral("C"));
    setTexto(par("SIMPLES"), QStringLiteral("N"));
    setTexto(par("COD_PAIS"), QStringLiteral("1058"));
    par("CODREP").clear();
    par("OBS").clear();
    par("FONE_COB").clear();
    insCli->ExecSQL();
}

// The client's rates, duplicate situation and redispatch, by its code.
std::unique_ptr<TVZQuery> leClienteGravado(TDMConfig& dm, const QString& codCli, const TPedidoTXT& p)
{
    QString sqlCliente = dm.SelectClienteERP();
    // The ERP client query is reused with everything from "WHERE REPLACE(" replaced by a filter on
    // the code. CODREP is still bound, so that parameter must sit in the part kept.
    const qsizetype onde = sqlCliente.indexOf(QLatin1String("WHERE REPLACE("));
    if (onde < 0) throw EDatabaseError(QStringLiteral("Consulta do cliente no ERP sem o filtro esperado."));
    sqlCliente = sqlCliente.left(onde) + QStringLiteral("WHERE CLI.CODCLI = :CODCLI ");
    auto cli = consulta(dm.VZDtERP, sqlCliente);
    cli->paramByName(QStringLiteral("CODCLI")).setAsString(codCli);
    cli->paramByName(QStringLiteral("CODREP")).setAsString(p.CodRep);
    cli->Open();
    // By now the client must exist, whether it was found or just inserted in this transaction.
    if (cli->isEmpty()) throw EDatabaseError(QStringLiteral("Cliente %1 não encontrado no ERP.").arg(codCli));
    return cli;
}

// The header of order `numero`.
void gravaCabecalho(TDMConfig& dm, const TArquivoPedidoTXT& a, const QString& numero, const QString& codCli,
                    TVZQuery& cliente, const QDate& hoje)
{
    TVZDatabase& erp = dm.VZDtERP;
    const TPedidoTXT& p = a.Pedido;
    // Text that is not a number becomes 0, and a number is rewritten canonically, so " 05" gives
    // "5".
    const QString bloqueio =
        QString::number(text::strToIntDef(dm.BuscaParametro(kVEN160BloqueioPadrao).trimmed(), 0));
    const QString financeiro =
        QString::number(text::strToIntDef(dm.BuscaParametro(kVEN210AnaliseFinanceira).trimmed(), 0));
    const QString pgto = dm.MontaDiasPagamentoTXT(p.CdPagto);
    const QString colecao =
        a.Itens.isEmpty() ? QString() : dm.PegaColecaoItem(a.Itens.first().Codigo, QStringLiteral("P"));

    // The header statement with the two columns the import also fills.
    QString sqlCab = dm.InsertPedidoERP();
    // The values go in before the last ")" first, then the names before ") VALUES (". The first
    // insertion lies after the second position, so it does not move it.
    const qsizetype valores = sqlCab.indexOf(QLatin1String(") VALUES ("));
    const qsizetype fim = sqlCab.lastIndexOf(u')');
    if (valores < 0 || fim <= valores)
        throw EDatabaseError(QStringLiteral("Comando de inclusão do pedido inesperado."));
    sqlCab = sqlCab.left(fim) + QStringLiteral(", :IND_QTDE, :VLR_DESC") + sqlCab.mid(fim);
    sqlCab.insert(valores, QStringLiteral(", IND_QTDE, VLR_DESC "));
    const auto cab = consulta(erp, sqlCab);
    {
        auto par = [&](const char* nome) -> sql::Param& {
            return cab->paramByName(QString::fromLatin1(nome));
        };
        setTexto(par("NUMERO"), numero);
        setTexto(par("CODCLI"), codCli);
        setTexto(par("CODREP"), p.CodRep);
        par("FATURA").setAsInteger(100);
        // Commissions, redispatch and duplicate situation come from the client row read in the
        // same transaction.
        par("COM1").setValue(cliente.fieldByName(QStringLiteral("COMISSAO1"))->value());
        par("COM2").setValue(cliente.fieldByName(QStringLiteral("COMISSAO2"))->value());
        par("PER_DESC").setAsInteger(0);
        par("DTDIGITA").setAsDate(hoje);
        par("DT_EMISSAO").setAsDate(p.Emissao);
        par("DT_FATURA").setAsDate(p.Entrega);
        setTexto(par("BLOQUEIO"), bloqueio);
        setTexto(par("CIF"), QStringLiteral("1"));
        setTexto(par("PERIODO"), QStringLiteral("0000"));
        if (a.Itens.isEmpty()) par("COLECAO").clear();
        else setTexto(par("COLECAO"), colecao);
        setTexto(par("TAB_PRE"), QStringLiteral("999"));
        setTexto(par("TAB_TRANS"), QStringLiteral("0000"));
        par("TAB_REDES").setValue(cliente.fieldByName(QStringLiteral("REDESP"))->value());
        setTexto(par("TAB_PRE2"), QStringLiteral("00"));
        setTexto(par("PED_CLI"), p.PedCli);
        setTexto(par("PGTO"), pgto);
        par("OBS").setAsMemo(p.Obs);
        par("ENTREGA").setAsDate(p.Entrega);
        setTexto(par("MOEDA"), QStringLiteral("0"));
        setTexto(par("FINANCEIRO"), financeiro);
        par("SIT_DUP").setValue(cliente.fieldByName(QStringLiteral("SIT_DUP"))->value());
        setTexto(par("TIPO"), QStringLiteral("P"));
        par("DESCONTO").clear();
        par("RIS").clear();
        par("MOTIVO").clear();
        par("IND_QTDE").setAsInteger(100);
        par("VLR_DESC").setAsInteger(0);
        cab->ExecSQL();
    }
}

// The items, in file order.
void gravaItens(TDMConfig& dm, const TArquivoPedidoTXT& a, const QString& numero)
{
    TVZDatabase& erp = dm.VZDtERP;
    const TPedidoTXT& p = a.Pedido;
    const auto ins = consulta(erp, dm.InsertItPedidoERP());
    auto par = [&](const char* nome) -> sql::Param& { return ins->paramByName(QString::fromLatin1(nome)); };
    int ordem = 0;
    for (const TItemTXT& it : a.Itens) {
        setTexto(par("NUMERO"), numero);
        // ORDEM numbers the items 1, 2, 3 and so on in file order.
        par("ORDEM").setAsInteger(++ordem);
        setTexto(par("CODIGO"), it.Codigo);
        setTexto(par("COR"), it.Cor);
        setTexto(par("TAM"), it.Tam);
        // The original and current quantity and price start equal.
        par("QTDE").setAsFloat(it.Qtde);
        par("QTDE_ORIG").setAsFloat(it.Qtde);
        par("PRECO").setAsFloat(it.Preco);
        par("PRECO_ORIG").setAsFloat(it.Preco);
        par("DT_ENTREGA").setAsDate(p.Entrega);
        par("QTDE_F").setAsInteger(0);
        par("QTDE_CANC").setAsInteger(0);
        par("QTDE_PACKS").setAsInteger(1);
        setTexto(par("QUALIDADE"), QStringLiteral("1"));
        setTexto(par("TIPO"), QStringLiteral("P"));
        par("IPI").clear();
        par("PERC_COMISSAO").clear();
        // A refused item is rethrown naming its file line and product; unwinding through Grava's
        // guard undoes the whole order.
        try {
            ins->ExecSQL();
        } catch (...) {
            throw EDatabaseError(
                QStringLiteral("Gravação do Item (linha %1, produto %2): ").arg(it.Linha).arg(it.Codigo) +
                ExceptionMessage(std::current_exception()));
        }
    }
}

// The products of the file the company's ERP does not know, one text per item line naming it.
QStringList produtosDesconhecidos(TDMConfig& dm, const TArquivoPedidoTXT& a)
{
    QStringList codigos;
    // Codes are deduplicated in order of first appearance and looked up 50 at a time, so 120
    // distinct codes take three queries of 50, 50 and 20.
    for (const TItemTXT& it : a.Itens)
        if (!codigos.contains(it.Codigo)) codigos << it.Codigo;
    QSet<QString> conhecidos;
    constexpr int kPorLeitura = 50;
    for (qsizetype ini = 0; ini < codigos.size(); ini += kPorLeitura) {
        const QStringList parte = codigos.mid(ini, kPorLeitura);
        QStringList marcas;
        for (qsizetype i = 0; i < parte.size(); ++i)
            marcas << TDMConfig::ParametroTexto(dm.VZDtERP, QStringLiteral("P%1").arg(i));
        const auto q = consulta(
            dm.VZDtERP, QStringLiteral("SELECT CODIGO FROM ") + dm.DBLocal(QStringLiteral("PRODUTO")) +
                            QStringLiteral(" WHERE CODIGO IN (") + marcas.join(QStringLiteral(", ")) + u')');
        for (qsizetype i = 0; i < parte.size(); ++i)
            q->paramByName(QStringLiteral("P%1").arg(i)).setAsString(parte.at(i));
        q->Open();
        for (q->first(); !q->eof(); q->next())
            conhecidos.insert(q->fieldByName(QStringLiteral("CODIGO"))->asString());
    }
    QStringList erros;
    // Errors are per item line, so a product used on three lines is reported three times.
    for (const TItemTXT& it : a.Itens)
        if (!conhecidos.contains(it.Codigo))
            erros << QStringLiteral("Linha %1: produto desconhecido no ERP (posição 4): %2.")
                         .arg(it.Linha)
                         .arg(aspas(it.Codigo));
    return erros;
}

// The reservation of an import: the order numbers' counter row, held by the import's unit of
// work until it commits, so that a second workstation importing the same file waits and then
// finds the order (and its new client) the first one wrote.
std::unique_ptr<TVZQuery> travaDaImportacao(TDMConfig& dm)
{
    // SET PROXIMO = PROXIMO changes nothing but takes the row lock on the PEDIDO.NUMERO counter
    // until commit or rollback.
    auto q = consulta(dm.VZDtERP, QStringLiteral("UPDATE ") + dm.DBLocal(QStringLiteral("CODIGOS")) +
                                      QStringLiteral(" SET PROXIMO = PROXIMO WHERE TABELA = ") +
                                      TDMConfig::ParametroTexto(dm.VZDtERP, QStringLiteral("TABELA")) +
                                      QStringLiteral(" AND CAMPO = ") +
                                      TDMConfig::ParametroTexto(dm.VZDtERP, QStringLiteral("CAMPO")));
    q->paramByName(QStringLiteral("TABELA")).setAsString(QStringLiteral("PEDIDO"));
    q->paramByName(QStringLiteral("CAMPO")).setAsString(QStringLiteral("NUMERO"));
    return q;
}

} // namespace

QString TImportaPedidoTXT::Grava(const TArquivoPedidoTXT& a, QString& pJaImportado)
{
    TDMConfig& dm = m_dm;
    const QDate hoje = QDate::currentDate();
    // The client as the send batch chooses it: the only ERP client with the CNPJ's digits; among
    // several, the file names none of them, so the order is refused.
    const auto escolheCliente = [&](bool reler) {
        return TDMConfig::EscolheClienteERP(dm.ClientesERPPorCNPJ(a.Cliente.CNPJ, reler), QString(),
                                            a.Cliente.CNPJ,
                                            QStringLiteral("do cliente do pedido %1").arg(a.Pedido.PedCli),
                                            QStringLiteral("o pedido não foi importado"));
    };
    // A first check without rereading the clients: a file already imported stops here, before any
    // key is drawn or row locked.
    QString codCli = escolheCliente(false);
    if (!codCli.isEmpty())
        if (const std::optional<QString> numero = pedidoJaImportado(dm, codCli, a.Pedido)) {
            pJaImportado = *numero;
            return QString();
        }
    if (OnAntesDaReserva) OnAntesDaReserva(a);

    // The keys as the send batch draws them (each draw commits its counter); a key drawn for an
    // order another workstation wrote meanwhile stays unused.
    const QString codNovo =
        codCli.isEmpty() ? dm.ProximoERP(QStringLiteral("ENTIDADE"), QStringLiteral("CODCLI"), 5) : QString();
    const QString numero = dm.ProximoERP(QStringLiteral("PEDIDO"), QStringLiteral("NUMERO"), 5);

    std::optional<TVZTransactionGuard> unidade;
    const auto trava = travaDaImportacao(dm);
    // reserva gets the empty guard, the ERP transaction and the lock statement. When it returns
    // false the import stops, reporting the counter row as not found.
    if (!envio::reserva(unidade, dm.VZTransactionERP, *trava))
        throw EDatabaseError(QStringLiteral("Contador PEDIDO.NUMERO não encontrado em %1.")
                                 .arg(dm.DBLocal(QStringLiteral("CODIGOS"))));
    // Asked again under the reservation: another workstation may have written them meanwhile.
    codCli = escolheCliente(true);
    // Stopping here leaves the drawn keys unused, and the guard gives up the lock without writing.
    if (!codCli.isEmpty())
        if (const std::optional<QString> jaGravado = pedidoJaImportado(dm, codCli, a.Pedido)) {
            pJaImportado = *jaGravado;
            return QString();
        }
    // A new client takes the code drawn before the reservation. If a client with the CNPJ appeared
    // meanwhile, that code stays unused.
    if (codCli.isEmpty()) {
        gravaClienteNovo(dm, a.Cliente, hoje, codNovo);
        codCli = codNovo;
    }
    const auto cli = leClienteGravado(dm, codCli, a.Pedido);
    gravaCabecalho(dm, a, numero, codCli, *cli, hoje);
    gravaItens(dm, a, numero);
    // The commit writes client, header and items and releases the counter lock together. Any
    // exception before it leaves nothing written.
    unidade->Commit();
    return numero;
}

} // namespace vz

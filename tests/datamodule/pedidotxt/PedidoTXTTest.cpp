// Reading order files: the fields of each record, what a malformed line of each kind gives (with
// the line named), the encodings, the payment days of a condition's description; moving imported
// files into "Lidos".
#include "datamodule/PedidoTXT.h"
#include "platform/text/Win1252.h"
#include "support/exports/SmallDisks.h"
#include "support/pedidotxt/OrderFileBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vz;
using pedtxt::Arquivo;
using pedtxt::ClienteLinha;
using pedtxt::ItemLinha;
using pedtxt::PedidoLinha;
using Sit = TArquivoPedidoTXT::TSituacao;

namespace {

// Runs the reader on the bytes the builder makes for an Arquivo, so the cases below parse in
// memory. Only the missing-path check in FilesWithoutAnOrder goes through the file-reading Le. The
// last test hides this name behind its own lambda.
TArquivoPedidoTXT le(const Arquivo& a)
{
    return TArquivoPedidoTXT::LeConteudo(a.bytes());
}

} // namespace

TEST(PedidoTXT, ReadsEveryFieldOfAWellFormedFile)
{
    // Fields not set here come from the builder's defaults. The expectations for inscription,
    // address, phones, dates and representative below hold only while those defaults stay as they
    // are.
    Arquivo a;
    a.cliente.cnpj = "12.345.678/0001-95";
    a.cliente.nome = "Confecções Ação";
    a.cliente.email315 = "sem-arroba";
    a.cliente.email265 = "compras@acao.com.br";
    a.cliente.contato = "Ana Paula";
    a.pedido.obs1 = "Entregar de manhã";
    a.pedido.obs2 = " e ligar antes";
    // Quantities and prices use a decimal comma, so "12,5" is read as 12.5 and "2,5" as 2.5. A
    // color written "0 U" is expected back as "0", and "001" as written.
    a.itens = {{"1001", "0 U", "M", "3", "12,5"}, {"1003", "001", "GG", "2,5", "12"}};
    // A record of type 099 sits in the file, yet the result is still Valido: record types the
    // reader does not know are passed over, not refused.
    a.outras = {"099 linha de outro tipo"};
    const TArquivoPedidoTXT r = le(a);
    ASSERT_EQ(r.Situacao, Sit::Valido) << r.Erros.join('\n').toStdString();
    EXPECT_EQ(r.Cliente.CNPJ, "12.345.678/0001-95");
    EXPECT_EQ(r.Cliente.Nome, "Confecções Ação");
    EXPECT_EQ(r.Cliente.Inscricao, "096/3012345");
    EXPECT_EQ(r.Cliente.Endereco, "Rua dos Andradas");
    EXPECT_EQ(r.Cliente.Bairro, "Centro Histórico");
    EXPECT_EQ(r.Cliente.CEP, "90010150");
    EXPECT_EQ(r.Cliente.Telefone, "(51)3221-4455");
    EXPECT_EQ(r.Cliente.FoneContato, "5199801223");
    EXPECT_EQ(r.Cliente.Email, "compras@acao.com.br"); // the one at 315 has no "@"
    EXPECT_EQ(r.Cliente.NomeContato, "Ana Paula");
    EXPECT_EQ(r.Cliente.Fantasia, "Loja Ação");
    EXPECT_EQ(r.Cliente.NumEnd, "1234");
    EXPECT_EQ(r.Cliente.Complemento, "Loja 2");
    EXPECT_EQ(r.Pedido.Linha, 2);
    EXPECT_EQ(r.Pedido.PedCli, "123");
    EXPECT_EQ(r.Pedido.Emissao, QDate(2030, 3, 4));
    EXPECT_EQ(r.Pedido.CodRep, "00001");
    EXPECT_EQ(r.Pedido.Entrega, QDate(2030, 4, 5));
    EXPECT_EQ(r.Pedido.CdPagto, "2");
    // The two observation parts are joined with nothing between them, and the leading space of " e
    // ligar antes" is not kept, which gives "manhãe".
    EXPECT_EQ(r.Pedido.Obs, "Entregar de manhãe ligar antes");
    ASSERT_EQ(r.Itens.size(), 2);
    EXPECT_EQ(r.Itens[0].Codigo, "1001");
    EXPECT_EQ(r.Itens[0].Cor, "0");
    EXPECT_EQ(r.Itens[0].Tam, "M");
    EXPECT_DOUBLE_EQ(r.Itens[0].Qtde, 3);
    EXPECT_DOUBLE_EQ(r.Itens[0].Preco, 12.5);
    EXPECT_EQ(r.Itens[1].Cor, "001");
    EXPECT_DOUBLE_EQ(r.Itens[1].Qtde, 2.5);
    EXPECT_DOUBLE_EQ(r.Itens[1].Preco, 12);
    EXPECT_EQ(r.Itens[1].Linha, 6);

    // The e-mail at 315 wins when it has an "@".
    a.cliente.email315 = "nfe@acao.com.br";
    EXPECT_EQ(le(a).Cliente.Email, "nfe@acao.com.br");
}

TEST(PedidoTXT, EncodingsAndLineEnds)
{
    Arquivo a;
    a.cliente.nome = "Confecções Ação Ünica";
    // The builder writes Windows-1252, as the check on the "çõ" bytes shows. It is the encoding
    // the other tests read.
    const QByteArray win = a.bytes();
    ASSERT_TRUE(win.contains("\xE7\xF5")); // "çõ" in Windows-1252
    const TArquivoPedidoTXT r1 = TArquivoPedidoTXT::LeConteudo(win);
    ASSERT_EQ(r1.Situacao, Sit::Valido) << r1.Erros.join('\n').toStdString();
    EXPECT_EQ(r1.Cliente.Nome, "Confecções Ação Ünica");

    // The same text saved as UTF-8 (with or without a byte-order mark): same fields, none shifted.
    QString texto = text::fromWin1252(win);
    // In UTF-8 each accented letter takes two bytes. Inscricao and Bairro, which sit after the
    // name, therefore come out right only if field positions are counted in decoded characters,
    // not bytes.
    for (const QByteArray& utf8 : {texto.toUtf8(), QByteArray("\xEF\xBB\xBF") + texto.toUtf8()}) {
        const TArquivoPedidoTXT r = TArquivoPedidoTXT::LeConteudo(utf8);
        ASSERT_EQ(r.Situacao, Sit::Valido) << r.Erros.join('\n').toStdString();
        EXPECT_EQ(r.Cliente.Nome, "Confecções Ação Ünica");
        EXPECT_EQ(r.Cliente.Inscricao, "096/3012345");
        EXPECT_EQ(r.Cliente.Bairro, "Centro Histórico");
    }
    // UTF-16 (with or without its mark) is refused naming the encoding, not read as garbage.
    QByteArray le16("\xFF\xFE");
    // Builds UTF-16 LE by hand, low byte first: "C" (0x0043) becomes 43 00, so a zero byte follows
    // every ASCII character.
    for (const QChar c : texto) {
        le16 += char(c.unicode() & 0xFF);
        le16 += char(c.unicode() >> 8);
    }
    // le16.mid(2) drops the FF FE mark, so the same message must come when the encoding can only
    // be recognised from the content.
    for (const QByteArray& b : {le16, le16.mid(2)}) {
        const TArquivoPedidoTXT r = TArquivoPedidoTXT::LeConteudo(b);
        EXPECT_EQ(r.Situacao, Sit::Invalido);
        EXPECT_EQ(r.Erros,
                  QStringList{QStringLiteral("O arquivo está codificado em UTF-16 LE, que a importação "
                                             "não lê; salve-o como texto ANSI (Windows-1252) ou UTF-8.")});
    }
    // LF and lone CR line ends.
    for (const char* fim : {"\n", "\r"}) {
        // The replace assumes the builder ends lines with "\r\n". Each pass turns every one of
        // them into the single ending being tried.
        QByteArray b = win;
        b.replace("\r\n", fim);
        const TArquivoPedidoTXT r = TArquivoPedidoTXT::LeConteudo(b);
        ASSERT_EQ(r.Situacao, Sit::Valido);
        EXPECT_EQ(r.Itens.size(), a.itens.size());
        EXPECT_EQ(r.Pedido.Obs, a.pedido.obs1 + a.pedido.obs2);
    }
}

TEST(PedidoTXT, FilesWithoutAnOrder)
{
    // Only the client line: nothing to import. An empty file is refused with a word: it may be one
    // still being copied.
    const TArquivoPedidoTXT vazio = TArquivoPedidoTXT::LeConteudo(QByteArray());
    // A 0-byte file and a file holding only a blank line differ: the empty one is Invalido with
    // its own message, while "\r\n" alone is SemPedido.
    EXPECT_EQ(vazio.Situacao, Sit::Invalido);
    EXPECT_EQ(vazio.Erros,
              QStringList{"O arquivo está vazio (0 bytes): nada foi importado e ele continua na pasta."});
    EXPECT_EQ(TArquivoPedidoTXT::LeConteudo(QByteArray("\r\n")).Situacao, Sit::SemPedido);
    Arquivo a;
    // A file with only the client record is SemPedido, not Invalido, unlike the builder's
    // semPedido case in the next test, which is refused.
    EXPECT_EQ(TArquivoPedidoTXT::LeConteudo(text::toWin1252(a.cliente.linha() + "\r\n")).Situacao,
              Sit::SemPedido);
    // A path that does not exist gives Inexistente, a state apart from both Invalido and
    // SemPedido.
    EXPECT_EQ(TArquivoPedidoTXT::Le("/nao/existe/pedido.txt").Situacao, Sit::Inexistente);
}

// A malformed line of each kind: the file is refused and the message names the line.
TEST(PedidoTXT, MalformedLinesAreRefusedNamingTheLine)
{
    // Each case names itself for SCOPED_TRACE, changes a default file in one way and gives a
    // fragment to find in the joined errors. Matching uses contains, so a fragment such as "este
    // tem 15" is enough.
    struct Caso {
        const char* nome;
        std::function<void(Arquivo&)> estraga;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"first line not a client", [](Arquivo& a) { a.antes = {"010 pedido antes do cliente"}; },
         "Linha 1: o arquivo não começa pelo registro do cliente (000)"},
        {"client without CNPJ", [](Arquivo& a) { a.cliente.cnpj = ""; }, "Linha 1: o CNPJ/CPF do cliente"},
        {"no order header", [](Arquivo& a) { a.semPedido = true; }, "não tem o registro do pedido (010)"},
        {"short header line", [](Arquivo& a) { a.pedidoCurto = true; },
         "Linha 2: data de emissão inválida (posição 19): \"\""},
        {"impossible issue date", [](Arquivo& a) { a.pedido.emissao = "31/02/2030"; },
         "Linha 2: data de emissão inválida (posição 19): \"31/02/2030\""},
        {"delivery date not a date", [](Arquivo& a) { a.pedido.entrega = "amanhã"; },
         "Linha 2: data de entrega inválida (posição 70): \"amanhã\""},
        {"quantity not a number", [](Arquivo& a) { a.itens[1].qtde = "2,5,1"; },
         "Linha 6: quantidade inválida (posição 138): \"2,5,1\""},
        {"negative quantity", [](Arquivo& a) { a.itens[1].qtde = "-3"; },
         "Linha 6: quantidade inválida (posição 138): \"-3\""},
        {"negative decimal quantity", [](Arquivo& a) { a.itens[0].qtde = "-0,5"; },
         "Linha 5: quantidade inválida (posição 138): \"-0,5\""},
        {"empty quantity (short item line)",
         [](Arquivo& a) {
             // An item whose size, quantity and price are all empty stands for a line cut short.
             // The quantity at position 138 is then reported as "", so missing trailing columns
             // read as empty text and fail the number check.
             a.itens[0] = {"1001", "001", "", "", ""};
         },
         "Linha 5: quantidade inválida (posição 138): \"\""},
        {"price not a number", [](Arquivo& a) { a.itens[0].preco = "R$ 10"; },
         "Linha 5: preço inválido (posição 157): \"R$ 10\""},
        {"negative price", [](Arquivo& a) { a.itens[1].preco = "-10"; },
         "Linha 6: preço inválido (posição 157): \"-10\""},
        {"negative decimal price", [](Arquivo& a) { a.itens[0].preco = "-0,5"; },
         "Linha 5: preço inválido (posição 157): \"-0,5\""},
        {"empty product", [](Arquivo& a) { a.itens[1].codigo = ""; },
         "Linha 6: o código do produto (posição 4) está vazio"},
        {"binary content", [](Arquivo& a) { a.outras = {QString("099") + QChar(0) + QChar(1) + "x"}; },
         "Linha 7: caractere de controle (código 0) na posição 4"},
        // A value past its field, a second order, numbers and documents that are not ones.
        {"order number past its field", [](Arquivo& a) { a.pedido.numero = "1234"; },
         "Linha 2: o número do pedido (posição 4) passa dos 3 caracteres do campo: \"1234\""},
        {"representative longer than the ERP's column", [](Arquivo& a) { a.pedido.codrep = "000001"; },
         "Linha 2: o representante (posição 34) tem mais de 5 caracteres, o que o ERP guarda: \"000001\"."},
        {"a second order's header",
         [](Arquivo& a) {
             PedidoLinha outro = a.pedido;
             outro.numero = "142";
             a.outras = {outro.linha(), ItemLinha{"1003", "001", "M", "1", "5"}.linha()};
         },
         "Linha 7: um segundo cabeçalho de pedido (010), do pedido \"142\", diferente do cabeçalho da linha "
         "2 "
         "(pedido \"123\")"},
        {"a second client",
         [](Arquivo& a) {
             ClienteLinha outro = a.cliente;
             outro.cnpj = "11.222.333/0001-81";
             a.outras = {outro.linha()};
         },
         "Linha 7: um segundo registro de cliente (000), do CNPJ/CPF \"11.222.333/0001-81\", diferente do da "
         "linha 1 (\"12.345.678/0001-95\")"},
        {"quantity with an exponent", [](Arquivo& a) { a.itens[0].qtde = "1e3"; },
         "Linha 5: quantidade inválida (posição 138): \"1e3\""},
        {"price with an exponent", [](Arquivo& a) { a.itens[1].preco = "1E6"; },
         "Linha 6: preço inválido (posição 157): \"1E6\""},
        {"price with a decimal exponent", [](Arquivo& a) { a.itens[1].preco = "9,9e9"; },
         "Linha 6: preço inválido (posição 157): \"9,9e9\""},
        {"price past the ERP's column", [](Arquivo& a) { a.itens[0].preco = "123456789012345"; },
         "Linha 5: preço acima do que o ERP guarda (posição 157): \"123456789012345\""},
        {"price at the ERP's column's limit", [](Arquivo& a) { a.itens[0].preco = "10000000000"; },
         "Linha 5: preço acima do que o ERP guarda (posição 157): \"10000000000\""},
        {"CNPJ with letters in lower case", [](Arquivo& a) { a.cliente.cnpj = "12.abc.345/01de-35"; },
         "Linha 1: CNPJ/CPF do cliente inválido (posição 4): \"12.abc.345/01de-35\"; as letras de um CNPJ "
         "alfanumérico são maiúsculas"},
        {"CNPJ of letters", [](Arquivo& a) { a.cliente.cnpj = "AB.CDE.FGH/IJKL-MN"; },
         "Linha 1: CNPJ/CPF do cliente inválido (posição 4): \"AB.CDE.FGH/IJKL-MN\"; os dois últimos"},
        {"CNPJ of 13 digits", [](Arquivo& a) { a.cliente.cnpj = "1234567800019"; },
         "Linha 1: CNPJ/CPF do cliente inválido (posição 4): \"1234567800019\"; um CNPJ tem 14 caracteres e "
         "um CPF 11 dígitos; este tem 13"},
        {"CNPJ of 15 digits", [](Arquivo& a) { a.cliente.cnpj = "123456780001955"; }, "este tem 15"},
        {"CNPJ with wrong check digits", [](Arquivo& a) { a.cliente.cnpj = "12.345.678/0001-96"; },
         "\"12.345.678/0001-96\"; os dígitos verificadores não conferem"},
        {"alphanumeric CNPJ with wrong check digits",
         [](Arquivo& a) { a.cliente.cnpj = "12.ABC.345/01DE-36"; },
         "\"12.ABC.345/01DE-36\"; os dígitos verificadores não conferem"},
        {"CPF with wrong check digits", [](Arquivo& a) { a.cliente.cnpj = "123.456.789-00"; },
         "\"123.456.789-00\"; os dígitos verificadores não conferem"},
        {"CNPJ with another character", [](Arquivo& a) { a.cliente.cnpj = "12.345.678*0001-95"; },
         "o caractere \"*\" não cabe em um CNPJ/CPF"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Arquivo a;
        a.itens = {{"1001", "001", "M", "3", "10,00"}, {"1002", "002", "P", "2", "20,5"}};
        c.estraga(a);
        const TArquivoPedidoTXT r = le(a);
        EXPECT_EQ(r.Situacao, Sit::Invalido);
        EXPECT_TRUE(r.Erros.join('\n').contains(QString::fromUtf8(c.mensagem)))
            << r.Erros.join('\n').toStdString();
    }
}

// What the refusals above must leave alone: a CNPJ with or without punctuation, the new
// alphanumeric CNPJ, a CPF, the order header repeated, numbers at the columns' limits.
TEST(PedidoTXT, ValidDocumentsRepeatedHeadersAndNumbersAtTheLimitsAreRead)
{
    struct Caso {
        const char* nome;
        std::function<void(Arquivo&)> muda;
    };
    // Together with the refusals above, these pin the price ceiling. "10000000000" (10^10) is
    // refused and "9999999999,99999" is read, so the limit sits at 10^10.
    const std::vector<Caso> casos = {
        {"punctuated CNPJ", [](Arquivo& a) { a.cliente.cnpj = "12.345.678/0001-95"; }},
        {"CNPJ of digits", [](Arquivo& a) { a.cliente.cnpj = "12345678000195"; }},
        {"alphanumeric CNPJ", [](Arquivo& a) { a.cliente.cnpj = "12.ABC.345/01DE-35"; }},
        {"alphanumeric CNPJ without punctuation", [](Arquivo& a) { a.cliente.cnpj = "12ABC34501DE35"; }},
        {"CPF", [](Arquivo& a) { a.cliente.cnpj = "123.456.789-09"; }},
        {"the client repeated", [](Arquivo& a) { a.outras = {a.cliente.linha()}; }},
        {"the header repeated",
         [](Arquivo& a) {
             a.outras = {a.pedido.linha(), ItemLinha{"1003", "001", "M", "1", "5"}.linha()};
         }},
        {"price below the ERP's limit", [](Arquivo& a) { a.itens[0].preco = "9999999999,99999"; }},
        {"quantity of 8 digits", [](Arquivo& a) { a.itens[0].qtde = "99999999"; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Arquivo a;
        c.muda(a);
        const TArquivoPedidoTXT r = le(a);
        EXPECT_EQ(r.Situacao, Sit::Valido) << r.Erros.join('\n').toStdString();
    }
}

TEST(PedidoTXT, PaymentDaysOfADescription)
{
    struct Caso {
        const char* descricao;
        bool existe;
        const char* pgto;
    };
    // Traced: in "30/60/90 DIAS" each part before a separator is right-aligned in 3 characters,
    // giving " 30" and " 60". The last part, "90", stays as written once "DIAS" is gone, so the
    // result is " 30 6090". "30+60+90 dias" shows that "+" and the lower-case word work the same.
    // "1000/20" shows the cut to 3 characters. Spaces are dropped elsewhere, so "a vista" becomes
    // "avista". "À VISTA" gives "0", and so does a condition that does not exist.
    const Caso casos[] = {
        {"30/60/90 DIAS", true, " 30 6090"},
        {"30+60+90 dias", true, " 30 6090"},
        {"28 DIA", true, "28"},
        {"120/150/180", true, "120150180"},
        {"1000/20", true, "10020"}, // a part before "/" is cut to 3 characters
        {"7/14", true, "  714"},
        {"À VISTA", true, "0"},
        {"a vista", true, "avista"}, // "VISTA" is compared as written
        {"", false, "0"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MontaDiasPagamentoDescricao(QString::fromUtf8(c.descricao), c.existe),
                  QString::fromUtf8(c.pgto))
            << c.descricao;
    // A price with one or no digit after its comma gets two digits. A price with no comma stays as
    // it is, and three decimals are not cut.
    EXPECT_EQ(PadPriceDecimals("12,5"), "12,50");
    EXPECT_EQ(PadPriceDecimals("12,"), "12,00");
    EXPECT_EQ(PadPriceDecimals("12"), "12");
    EXPECT_EQ(PadPriceDecimals("12,345"), "12,345");
}

// An imported file leaves its folder for "Lidos" (an older one of the same name is replaced); a file
// that cannot be moved stays where it was, with the reason.
TEST(PedidoTXT, ImportedFilesMoveIntoLidos)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // ASSERT_TRUE inside the lambda returns only from the lambda, so a failed open is recorded but
    // the test goes on.
    auto escreve = [](const QString& caminho, const QByteArray& conteudo) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    };
    // Returns an empty array when the file cannot be opened, so a missing file compares equal to
    // "".
    auto le = [](const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // erro starts non-empty so the next check shows what a missing source does: it returns false
    // and leaves erro empty.
    QString erro = QStringLiteral("antes");

    EXPECT_FALSE(MoveArquivoParaLidos(dir.filePath("nenhum.txt"), erro));
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();

    const QString pedido = dir.filePath("pedido.txt");
    escreve(pedido, "novo");
    // An older "Lidos/pedido.txt" holding "antigo" is set up, so the move must replace it.
    // Afterwards that file holds "novo", the source is gone and no "pedido.txt.tmp-importacao" is
    // left behind.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Lidos"));
    escreve(dir.filePath("Lidos/pedido.txt"), "antigo");
    EXPECT_TRUE(MoveArquivoParaLidos(pedido, erro)) << erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pedido));
    EXPECT_EQ(le(dir.filePath("Lidos/pedido.txt")), "novo");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Lidos/pedido.txt.tmp-importacao")));

    // "Lidos" is a file here: the folder cannot be made and the order file stays as it was.
    const QString sub = dir.filePath("outra");
    ASSERT_TRUE(QDir().mkpath(sub));
    // A plain file named "Lidos" blocks creating the folder, so the move fails and p2.txt keeps
    // its content.
    escreve(sub + "/Lidos", "não é pasta");
    escreve(sub + "/p2.txt", "pedido 2");
    EXPECT_FALSE(MoveArquivoParaLidos(sub + "/p2.txt", erro));
    EXPECT_TRUE(erro.contains("não foi possível criar a pasta")) << erro.toStdString();
    EXPECT_EQ(le(sub + "/p2.txt"), "pedido 2");

    // A full disk: the order file stays, the earlier copy in "Lidos" too, the cause is named.
    exporttest::SmallDisk disco(12);
    // SmallDisk reports a skip reason when it cannot be set up. The rest of the test is then
    // skipped, not failed.
    if (!disco.skipReason().isEmpty()) GTEST_SKIP() << disco.skipReason().toStdString();
    ASSERT_TRUE(QDir(disco.path()).mkdir("Lidos"));
    escreve(disco.filePath("Lidos/p3.txt"), "antigo");
    // 6 KiB of "x" is the file the move is expected to fail to write into the small disk's Lidos.
    const QByteArray grande(6 * 1024, 'x');
    escreve(disco.filePath("p3.txt"), grande);
    EXPECT_FALSE(MoveArquivoParaLidos(disco.filePath("p3.txt"), erro));
    EXPECT_EQ(erro, QStringLiteral("não foi possível gravar %1: não há espaço livre suficiente no disco")
                        .arg(disco.filePath("Lidos/p3.txt")));
    EXPECT_EQ(le(disco.filePath("p3.txt")), grande);
    EXPECT_EQ(le(disco.filePath("Lidos/p3.txt")), "antigo");
    // Listing Lidos with hidden files included finds only p3.txt. A failed move thus leaves no
    // partial or temporary file beside the old copy.
    EXPECT_EQ(QDir(disco.filePath("Lidos")).entryList(QDir::Files | QDir::Hidden), QStringList{"p3.txt"});
}

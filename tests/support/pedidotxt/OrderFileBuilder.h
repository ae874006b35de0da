/*
 * Builds fixed-width order files. Each record struct writes its fields at 1-based positions after
 * a three-character record type, using poe. Arquivo puts the records in order (client 000, order
 * 010, observations 011 and 012, items 023) around any extra lines, encodes them in Windows-1252
 * with CR LF ends and writes the file. cnpjCom and cpfCom supply document numbers whose check
 * digits pass.
 */
#pragma once
// Order files for the import tests and the benchmark: fixed-width lines built field by field,
// written in Windows-1252 with CR LF line ends.
#include "platform/text/Win1252.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace pedtxt {

// `l` with `v` written from 1-based position `pos` (blanks fill the gap).
inline QString poe(QString l, int pos, const QString& v)
{
    // fim is the 1-based position of v's last character. For poe("000", 6, "X"), fim is 6, so the
    // line is padded to "000   " and the X replaces index 5, giving "000  X". An empty v still
    // pads the line to pos - 1, and a v shorter than what is already there overwrites only its own
    // length.
    const int fim = pos - 1 + int(v.size());
    if (l.size() < fim) l = l.leftJustified(fim, u' ');
    l.replace(pos - 1, v.size(), v);
    return l;
}

// A punctuated CNPJ of the 12 characters `base` (digits or upper-case letters) with its two check
// digits.
inline QString cnpjCom(const QString& base)
{
    const auto digito = [](const QString& b) {
        int soma = 0;
        int peso = 2;
        // Weights run from 2 to 9 starting at the rightmost character, then restart at 2; a letter
        // counts as its code minus that of '0', so 'A' counts 17.
        for (qsizetype i = b.size() - 1; i >= 0; --i) {
            soma += (b.at(i).unicode() - u'0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        // A remainder of 0 or 1 gives the digit 0; otherwise the digit is 11 minus the remainder.
        return QChar(u'0' + (soma % 11 < 2 ? 0 : 11 - soma % 11));
    };
    QString d = base + digito(base);
    // The second digit is computed over the base plus the first one; the 14 characters are then
    // split as 2.3.3/4-2.
    d += digito(d);
    return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
}

// A punctuated CPF of the 9 digits `base` with its two check digits.
inline QString cpfCom(const QString& base)
{
    const auto digito = [](const QString& b) {
        int soma = 0;
        // Weights fall from size + 1 down to 2: 10..2 for the first digit and 11..2 for the
        // second. Base "111444777" sums to 162, remainder 8, digit 3; then 204, remainder 6, digit
        // 5, giving "111.444.777-35".
        for (qsizetype i = 0; i < b.size(); ++i) soma += (b.at(i).unicode() - u'0') * int(b.size() + 1 - i);
        return QChar(u'0' + (soma % 11 < 2 ? 0 : 11 - soma % 11));
    };
    QString d = base + digito(base);
    d += digito(d);
    return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
}

struct ClienteLinha {
    QString cnpj = QStringLiteral("12.345.678/0001-95");
    QString nome = QStringLiteral("Cliente de Teste");
    QString inscricao = QStringLiteral("096/3012345");
    QString endereco = QStringLiteral("Rua dos Andradas");
    QString bairro = QStringLiteral("Centro Histórico");
    QString cep = QStringLiteral("90010150");
    QString telefone = QStringLiteral("(51)3221-4455");
    QString foneContato = QStringLiteral("5199801223");
    QString email265;
    QString email315 = QStringLiteral("compras@teste.com.br");
    QString contato = QStringLiteral("Ana Paula");
    QString fantasia = QStringLiteral("Loja Ação");
    QString numEnd = QStringLiteral("1234");
    QString complemento = QStringLiteral("Loja 2");

    // Fields are placed in rising position order, so the line ends at the last one written; the
    // default empty email265 still pads the line up to its position.
    QString linha() const
    {
        QString l = QStringLiteral("000");
        l = poe(l, 4, cnpj);
        l = poe(l, 23, nome);
        l = poe(l, 73, inscricao);
        l = poe(l, 88, endereco);
        l = poe(l, 138, bairro);
        l = poe(l, 168, cep);
        l = poe(l, 217, telefone);
        l = poe(l, 233, foneContato);
        l = poe(l, 265, email265);
        l = poe(l, 315, email315);
        l = poe(l, 365, contato);
        l = poe(l, 3880, fantasia);
        l = poe(l, 4440, numEnd);
        l = poe(l, 4447, complemento);
        return l;
    }
};

struct PedidoLinha {
    QString numero = QStringLiteral("123");
    QString emissao = QStringLiteral("04/03/2030");
    QString codrep = QStringLiteral("00001");
    QString entrega = QStringLiteral("05/04/2030");
    QString pagto = QStringLiteral("2");
    QString obs1 = QStringLiteral("Entregar de manhã");
    QString obs2 = QStringLiteral("e ligar");

    // The observations are not part of this record; Arquivo writes them on their own 011 and 012
    // lines.
    QString linha() const
    {
        QString l = QStringLiteral("010");
        l = poe(l, 4, numero);
        l = poe(l, 19, emissao);
        l = poe(l, 34, codrep);
        l = poe(l, 70, entrega);
        l = poe(l, 90, pagto);
        return l;
    }
};

struct ItemLinha {
    QString codigo;
    QString cor;
    QString tam;
    QString qtde;
    QString preco;

    QString linha() const
    {
        QString l = QStringLiteral("023");
        l = poe(l, 4, codigo);
        l = poe(l, 75, cor);
        l = poe(l, 133, tam);
        l = poe(l, 138, qtde);
        l = poe(l, 157, preco);
        return l;
    }
};

struct Arquivo {
    QStringList antes; // lines before the client's
    ClienteLinha cliente;
    PedidoLinha pedido;
    bool semPedido = false;   // no "010" line
    bool pedidoCurto = false; // the "010" line ends after the order number
    QList<ItemLinha> itens = {{QStringLiteral("1001"), QStringLiteral("001"), QStringLiteral("M"),
                               QStringLiteral("3"), QStringLiteral("10,00")}};
    QStringList outras; // lines after the items

    QStringList linhas() const
    {
        QStringList l = antes;
        l << cliente.linha();
        // A short order line is "010" followed directly by the number, with no padding and no
        // later fields.
        if (!semPedido) l << (pedidoCurto ? QStringLiteral("010") + pedido.numero : pedido.linha());
        // The observation lines are written even when semPedido drops the order line.
        l << QStringLiteral("011") + pedido.obs1 << QStringLiteral("012") + pedido.obs2;
        for (const ItemLinha& i : itens) l << i.linha();
        l << outras;
        return l;
    }
    QByteArray bytes() const
    {
        // Every line, the last one included, ends with CR LF.
        return vz::text::toWin1252(linhas().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    bool grava(const QString& caminho) const
    {
        QFile f(caminho);
        // Truncates any existing file; returns true when the file opens and the write reports no
        // error.
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes()) >= 0;
    }
};

} // namespace pedtxt

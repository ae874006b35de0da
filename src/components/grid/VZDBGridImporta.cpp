// Text import into the grid's dataset: a ";"-separated file whose first line names the fields.
// The whole file is checked before the dataset is touched, and a record refused half-way takes
// the records of this import back with it (and the rows emptied at the start come back), so a
// bad file never leaves the dataset half-imported.
#include "VZDBGridExporta.h"

#include "platform/data/MemTable.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Win1252.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace vz {

using namespace grid_export;
using namespace text;

namespace {

// UTF-8 when the bytes carry its mark or are valid UTF-8 with accents; otherwise Windows-1252
// (the form the text export writes).
QString decodifica(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString s = utf8.decode(bytes);
        if (!utf8.hasError()) return s;
    }
    return fromWin1252(bytes);
}

QString valor(const QString& s)
{
    return decodificaValorTXT(s);
}

// The position and code of the first control character of `s` other than a tab; false when none.
bool caractereDeControle(const QString& s, qsizetype& pos, ushort& codigo)
{
    for (pos = 0; pos < s.size(); ++pos)
        if (s.at(pos).category() == QChar::Other_Control && s.at(pos) != QLatin1Char('\t')) {
            codigo = s.at(pos).unicode();
            return true;
        }
    return false;
}

// The field a header names: by its name, else by its label (the text export writes labels); a
// label two fields share names none.
data::Field* campoDoTitulo(data::DataSet& ds, const QString& nome)
{
    if (data::Field* f = ds.findField(nome)) return f;
    data::Field* achou = nullptr;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (ds.field(i)->displayLabel().trimmed().compare(nome, Qt::CaseInsensitive) == 0) {
            if (achou) return nullptr;
            achou = ds.field(i);
        }
    return achou;
}

struct Linha {
    int numero; // line of the file (1: the header)
    QStringList valores;
};

// Values of the data fields of every row of `ds` (filter ignored), to put back after a failure.
std::vector<std::vector<Value>> copiaLinhas(data::DataSet& ds)
{
    std::vector<std::vector<Value>> out;
    data::MemTable todas;
    todas.cloneCursor(ds, true);
    for (todas.first(); !todas.eof(); todas.next()) {
        std::vector<Value> v;
        for (int i = 0; i < todas.fieldCount(); ++i) v.push_back(todas.field(i)->value());
        out.push_back(std::move(v));
    }
    return out;
}

// The lines of the file, without their line ends and the empty one after the last line end;
// false with the message when it cannot be read or has no header line.
bool linhasDoArquivo(const QString& arquivo, QStringList& linhas, QString& erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = QString::fromUtf8("Não foi possível ler o arquivo \"%1\": %2").arg(arquivo, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (const QString outra = codificacaoNaoLida(bytes); !outra.isEmpty()) {
        erro = QString::fromUtf8("O arquivo \"%1\" está codificado em %2, que a importação não lê.\r"
                                 "Salve-o como texto em UTF-8 ou em ANSI (Windows-1252) e importe de novo.")
                   .arg(arquivo, outra);
        return false;
    }
    // Lines end with CR LF, LF or a lone CR (old Mac files): each is a line end.
    QString texto = decodifica(bytes);
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    linhas = texto.split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    if (linhas.isEmpty() || linhas.first().trimmed().isEmpty()) {
        erro = QString::fromUtf8(
                   "O arquivo \"%1\" está vazio ou não tem a linha de títulos com os nomes dos campos.")
                   .arg(arquivo);
        return false;
    }
    return true;
}

// A scratch table with one row and the field types of `campos` (each field once), and in `provas`
// its field for each of `campos` (nullptr where `campos` has none).
void montaProva(data::MemTable& prova, const std::vector<data::Field*>& campos,
                std::vector<data::Field*>& provas)
{
    std::vector<data::Field*> unicos;
    for (data::Field* campo : campos) {
        if (!campo || std::find(unicos.begin(), unicos.end(), campo) != unicos.end()) continue;
        unicos.push_back(campo);
        data::FieldDef d = campo->toDef();
        d.displayLabel = campo->displayLabel();
        d.kind = data::FieldKind::fkData;
        d.required = false;
        d.readOnly = false;
        prova.addFieldDef(d.name, d.dataType, d.size) = d;
    }
    prova.createDataSet();
    prova.append();
    for (data::Field* campo : campos)
        provas.push_back(campo ? prova.fieldByName(campo->fieldName()) : nullptr);
}

// The values of one line converted as the fields will convert them; the message of the first one
// refused (null when all are good).
QString confereValores(const Linha& l, const std::vector<data::Field*>& campos,
                       const std::vector<data::Field*>& provas)
{
    for (int k = 0; k < l.valores.size(); ++k) {
        data::Field* campo = campos[std::size_t(k)];
        if (!campo) continue;
        // A control character (a NUL above all) would cut or garble the value on its way on.
        qsizetype p = 0;
        ushort codigo = 0;
        if (caractereDeControle(l.valores.at(k), p, codigo))
            return QString::fromUtf8("Linha %1 do arquivo, campo %2: o valor tem um caractere de controle "
                                     "(código %3) na posição %4.\rNenhum registro foi importado.")
                .arg(l.numero)
                .arg(campo->fieldName())
                .arg(codigo)
                .arg(p + 1);
        if (campo->onSetText || campo->calculated()) continue;
        // The field would cut a longer text silently; refused like a bad number.
        const QString texto = valor(l.valores.at(k));
        if (data::isStringType(campo->dataType()) && campo->size() > 0 && texto.size() > campo->size())
            return QString::fromUtf8("Linha %1 do arquivo, campo %2: o valor \"%3\" tem %4 caracteres; o "
                                     "campo aceita no máximo %5.\rNenhum registro foi importado.")
                .arg(l.numero)
                .arg(campo->fieldName(), l.valores.at(k))
                .arg(texto.size())
                .arg(campo->size());
        try {
            provas[std::size_t(k)]->setAsString(valor(l.valores.at(k)));
        } catch (const Exception& e) {
            return QString::fromUtf8("Linha %1 do arquivo, campo %2: o valor \"%3\" não é válido (%4).\r"
                                     "Nenhum registro foi importado.")
                .arg(l.numero)
                .arg(campo->fieldName(), l.valores.at(k), e.message());
        }
    }
    return QString();
}

// Every line checked before anything changes: the value count, and each value converted as the
// field will convert it (in a scratch table of the same field types). The message of the first
// bad line (null when all are good); the lines in `dados`.
QString confereLinhas(const QStringList& linhas, qsizetype nomes, const std::vector<data::Field*>& campos,
                      std::vector<Linha>& dados)
{
    data::MemTable prova;
    std::vector<data::Field*> provas;
    montaProva(prova, campos, provas);
    for (int i = 1; i < linhas.size(); ++i) {
        Linha l{i + 1, TVZDBGrid::SplitByDelimiter(linhas.at(i), QStringLiteral(";"))};
        if (l.valores.size() > nomes)
            return QString::fromUtf8("Linha %1 do arquivo: %2 valores, mas a primeira linha tem %3 campos.\r"
                                     "Nenhum registro foi importado.")
                .arg(l.numero)
                .arg(l.valores.size())
                .arg(nomes);
        const QString erro = confereValores(l, campos, provas);
        if (!erro.isNull()) return erro;
        dados.push_back(std::move(l));
    }
    return QString();
}

// Appends the checked lines, keeping the bookmarks of the records posted. The message of the
// error that stopped it (null when none), its line in `linhaAtual`.
QString gravaLinhas(data::DataSet& ds, const std::vector<Linha>& dados,
                    const std::vector<data::Field*>& campos, std::vector<data::Bookmark>& novos,
                    int& linhaAtual)
{
    try {
        for (const Linha& l : dados) {
            linhaAtual = l.numero;
            ds.append();
            bool preencheu = false;
            for (int k = 0; k < l.valores.size(); ++k) {
                data::Field* campo = campos[std::size_t(k)];
                if (!campo) continue;
                campo->setText(valor(l.valores.at(k)));
                preencheu = true;
            }
            if (preencheu) {
                ds.post();
                novos.push_back(ds.bookmark());
            } else {
                ds.cancel();
            }
        }
    } catch (const Exception& e) {
        return e.message().isEmpty() ? QStringLiteral("?") : e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Back to the dataset as it was before the import: the new records go, the rows emptied at the
// start come back. An error on the way is added to `erro`.
void desfazImportacao(data::DataSet& ds, const std::vector<data::Bookmark>& novos, bool limpou,
                      const std::vector<std::vector<Value>>& anteriores, QString& erro)
{
    try {
        if (ds.state() == data::DataSetState::dsInsert || ds.state() == data::DataSetState::dsEdit)
            ds.cancel();
        for (auto it = novos.rbegin(); it != novos.rend(); ++it)
            if (ds.bookmarkValid(*it)) {
                ds.gotoBookmark(*it);
                ds.deleteRecord();
            }
        if (limpou) {
            for (const auto& row : anteriores) {
                ds.append();
                for (int i = 0; i < ds.fieldCount() && i < int(row.size()); ++i)
                    if (!ds.field(i)->calculated()) ds.field(i)->setValue(row[std::size_t(i)]);
                ds.post();
            }
            ds.first();
        }
    } catch (const Exception& e2) {
        erro += QStringLiteral("\r") + e2.message();
    }
}

} // namespace

void TVZDBGrid::ImportarTXT(QObject*)
{
    data::DataSet* ds = FDataSet;
    if (!ds || FReadOnly) return;
    const QString arquivo = ui::Dialogs().openFileName(
        this, QString(), QString(), QStringLiteral("Texto (*.txt);;Todos os arquivos (*)"));
    if (arquivo.isEmpty()) return;
    auto falha = [this](const QString& texto) { ui::Dialogs().error(titulo(), texto, this); };
    if (!ds->active()) {
        falha(QString::fromUtf8("Os dados da grade não estão abertos; a importação não foi feita."));
        return;
    }

    QStringList linhas;
    QString erro;
    if (!linhasDoArquivo(arquivo, linhas, erro)) {
        falha(erro);
        return;
    }

    // Header: field names (or, as the text export writes them, the fields' labels); a name that
    // is not a field of the dataset is skipped.
    const QStringList nomes = SplitByDelimiter(linhas.first(), QStringLiteral(";"));
    std::vector<data::Field*> campos;
    bool algum = false;
    for (const QString& n : nomes) {
        // A control character in a name (a NUL above all) would drop its column without a word.
        qsizetype p = 0;
        ushort codigo = 0;
        if (caractereDeControle(n, p, codigo)) {
            falha(QString::fromUtf8(
                      "Linha 1 do arquivo, coluna %1 (\"%2\"): o nome do campo tem um caractere de "
                      "controle (código %3) na posição %4.\rNenhum registro foi importado.")
                      .arg(campos.size() + 1)
                      .arg(QString(n).replace(QChar(codigo), QChar::ReplacementCharacter))
                      .arg(codigo)
                      .arg(p + 1));
            return;
        }
        data::Field* campo = campoDoTitulo(*ds, valor(n).trimmed());
        // A field named twice would take one of its two values silently.
        if (campo) {
            const auto antes = std::find(campos.begin(), campos.end(), campo);
            if (antes != campos.end()) {
                falha(QString::fromUtf8("Linha 1 do arquivo, coluna %1: o campo %2 já foi nomeado na coluna "
                                        "%3.\rNenhum registro foi importado.")
                          .arg(campos.size() + 1)
                          .arg(campo->fieldName())
                          .arg(antes - campos.begin() + 1));
                return;
            }
        }
        campos.push_back(campo);
        algum = algum || campo;
    }
    if (!algum) {
        falha(QString::fromUtf8("Nenhum dos campos da primeira linha do arquivo existe na grade.\r"
                                "A primeira linha deve trazer os nomes dos campos separados por \";\"."));
        return;
    }

    std::vector<Linha> dados;
    erro = confereLinhas(linhas, nomes.size(), campos, dados);
    if (!erro.isNull()) {
        falha(erro);
        return;
    }

    bool limpou = false;
    std::vector<std::vector<Value>> anteriores;
    if (ds->recordCount() > 0) {
        const auto resposta = ui::Dialogs().messageBox(
            this, QString::fromUtf8("Importação de dados"),
            QString::fromUtf8("Deseja limpar os dados antes de prosseguir com a importação?"),
            ui::DlgIcon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (resposta == QMessageBox::Yes) {
            anteriores = copiaLinhas(*ds);
            ds->emptyDataSet();
            limpou = true;
        }
    }

    std::vector<data::Bookmark> novos;
    int linhaAtual = 0;
    ds->disableControls();
    erro = gravaLinhas(*ds, dados, campos, novos, linhaAtual);
    if (!erro.isNull()) desfazImportacao(*ds, novos, limpou, anteriores, erro);
    ds->enableControls();
    if (!erro.isNull())
        falha(QString::fromUtf8("Linha %1 do arquivo: %2\rNenhum registro foi importado.")
                  .arg(linhaAtual)
                  .arg(erro));
}

} // namespace vz

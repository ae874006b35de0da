// ERP table names, company parameters, generic lookups and the small text helpers of the data
// module.
#include "UntDMConfig.h"

#include "CacheEnvio.h"

#include "platform/text/DelphiConv.h"

#include <algorithm>

namespace vz {

namespace {

// Template for the bind names P0, P1, … that whereComParametros gives each condition in order.
const QString kParametro = QStringLiteral("P%1");

// Parts of a ';'-separated list; a ';' as the very last character stays in the last part.
QStringList partes(const QString& s)
{
    QStringList out;
    qsizetype start = 0;
    for (;;) {
        const qsizetype semi = s.indexOf(u';', start);
        // Only a ';' that is not the last character splits. "A;B;" gives "A" and "B;", "" gives
        // one empty part, and ";;" gives "" and ";".
        if (semi < 0 || semi == s.size() - 1) {
            out << s.mid(start);
            return out;
        }
        out << s.mid(start, semi - start);
        start = semi + 1;
    }
}

// A value written for SQL text ('ABC', 'O''BRIEN', a bare number) as the value itself: the outer
// quotes go; quotes doubled inside a well-formed literal are undoubled, a lone quote inside is
// kept as typed.
Value valorDoLiteral(const QString& literal)
{
    const QString t = literal.trimmed();
    // A value counts as quoted only with a quote at both ends and at least two characters.
    // "'O''BRIEN'" gives O'BRIEN, "'A'B'" keeps A'B, and a lone "'" stays as it is.
    if (t.size() >= 2 && t.front() == u'\'' && t.back() == u'\'') {
        const QString inner = t.mid(1, t.size() - 2);
        QString undoubled;
        undoubled.reserve(inner.size());
        bool wellFormed = true;
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == u'\'') {
                if (i + 1 < inner.size() && inner[i + 1] == u'\'') {
                    undoubled += u'\'';
                    ++i;
                } else {
                    wellFormed = false;
                    break;
                }
            } else {
                undoubled += inner[i];
            }
        }
        return Value(wellFormed ? undoubled : inner);
    }
    // Unquoted text such as 42 is returned as a Value built from the trimmed text.
    return Value(t);
}

QList<Value> valoresDosLiterais(const QString& sValor)
{
    QList<Value> out;
    // Each ';' part becomes one value, in order, so "'ABC';'X'" gives ABC and X. partes ignores
    // quotes, so a ';' inside a quoted value also splits it.
    for (const QString& p : partes(sValor)) out << valorDoLiteral(p);
    return out;
}

// Field names of a condition or select list (';' or ',' separated), each checked.
QStringList nomesCampos(const QString& lista)
{
    QStringList out;
    QString l = lista;
    // Commas become ';' so both separators work, and NomeSQL trims and checks each name.
    // "CLI_CODI, CLI_NOME" gives CLI_CODI and CLI_NOME, while a trailing separator leaves a part
    // such as "CLI_NOME;" that NomeSQL rejects.
    l.replace(u',', u';');
    for (const QString& p : partes(l)) out << TDMConfig::NomeSQL(p, QStringLiteral("coluna"));
    return out;
}

} // namespace

// A text parameter compared with a column. Firebird describes such a parameter with the column's
// length and refuses a longer value ("string truncation") where a literal simply matches nothing,
// so there the parameter is given a type of its own.
QString TDMConfig::ParametroTexto(const TVZDatabase& db, const QString& nome)
{
    // The SQL text for the parameter comes from the connection's server object. Callers still bind
    // the value under nome, as BuscaParametro does for TIPO and EMPRESA.
    return db.server().textParam(nome, 4000);
}

namespace {

// " 1=1  and F1 like :P0 and F2 like :P1" for checked field names; binds the values.
QString whereComParametros(const TVZDatabase& db, const QStringList& campos, const QList<Value>& valores,
                           QList<QPair<QString, Value>>& binds)
{
    // Extra values are ignored and missing ones are refused: two fields with one value throw "A
    // consulta tem 2 campo(s) de condição e 1 valor(es)."
    if (valores.size() < campos.size())
        throw EDatabaseError(QStringLiteral("A consulta tem %1 campo(s) de condição e %2 valor(es).")
                                 .arg(campos.size())
                                 .arg(valores.size()));
    // The leading 1=1 lets every condition start with " and ", and with no fields the condition
    // matches every row.
    QString where = QStringLiteral(" 1=1 ");
    for (int i = 0; i < campos.size(); ++i) {
        const QString nome = kParametro.arg(i);
        // Only String values get the typed text parameter; any other value is written as a plain
        // :P<i>. A field with a text value followed by one with a number gives " and F1 like <text
        // for P0> and F2 like :P1".
        const bool texto = valores[i].type() == ValueType::String;
        where += QStringLiteral(" and ") + campos[i] + QStringLiteral(" like ") +
                 (texto ? TDMConfig::ParametroTexto(db, nome) : QLatin1Char(':') + nome);
        // binds keeps each name and value in the same order, for vincula to set once the SQL is in
        // place.
        binds << qMakePair(nome, valores[i]);
    }
    return where;
}

void vincula(TVZQuery& q, const QList<QPair<QString, Value>>& binds)
{
    for (const auto& b : binds) {
        sql::Param& p = q.paramByName(b.first);
        // Text is set with setAsString and every other type with setValue. Each name was just
        // written into the SQL, so paramByName finds it.
        if (b.second.type() == ValueType::String) p.setAsString(b.second.stringRef());
        else p.setValue(b.second);
    }
}

// Checks the catalogue walk's match: the entry is the base name plus a four-character suffix, or
// the base name itself.
bool entradaDoCatalogo(const QString& arquivo, const QString& tab)
{
    // The first test compares trimmed lengths only and leaves the prefix to the caller's LIKE
    // filter. With tab CLIENTE, "CLIENTE0001" (7+4 characters) passes and "CLIENTES" does not.
    return arquivo.trimmed().size() == tab.trimmed().size() + 4 ||
           arquivo.compare(tab, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- names ----------------------------------------------------------------------------------------

QString TDMConfig::NomeSQL(const QString& nome, const QString& oQue)
{
    // The result is the trimmed name, so " CLI_NOME " comes back as CLI_NOME. An empty name,
    // "CLI-NOME" or a non-ASCII letter such as Ç throws EDatabaseError with oQue in the message.
    const QString t = nome.trimmed();
    // Letters, digits and "_" only (ASCII), at least one.
    const auto valido = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
    };
    if (t.isEmpty() || !std::all_of(t.cbegin(), t.cend(), valido))
        throw EDatabaseError(
            QStringLiteral("Nome de %1 inválido: \"%2\". Use apenas letras, números e \"_\".")
                .arg(oQue, nome));
    return t;
}

QString TDMConfig::DBLocal(const QString& Tab, bool /*Ret*/)
{
    // Without a catalogue match the name is the base plus FEmpresaPat, both checked: CLIENTE with
    // FEmpresaPat X001 gives CLIENTEX001.
    const QString tab = NomeSQL(Tab);
    QString result = tab + NomeSQL(FEmpresaPat, QStringLiteral("empresa"));
    // The catalogue is used only while CDSArquivo is open, which SelectVZQArqLocal does.
    if (CDSArquivo.active()) {
        CDSArquivo.setFiltered(false);
        // Aspas does no quote doubling, and none is needed here because tab has passed NomeSQL and
        // cannot hold a quote.
        CDSArquivo.setFilter(QStringLiteral("(ARQUIVO LIKE ") + Aspas(tab + QLatin1Char('%')) +
                             QLatin1Char(')'));
        CDSArquivo.setFiltered(true);
        // The first entry passing entradaDoCatalogo wins and is checked again by NomeSQL. Unlike
        // ExisteTabArqLocalERP, this method leaves the filter applied when it returns.
        CDSArquivo.first();
        data::Field* arquivo = CDSArquivo.fieldByName(QStringLiteral("ARQUIVO"));
        while (!CDSArquivo.eof()) {
            const QString a = arquivo->asString();
            if (entradaDoCatalogo(a, tab)) {
                result = NomeSQL(a);
                break;
            }
            CDSArquivo.next();
        }
    }
    return result;
}

bool TDMConfig::ExisteTabArqLocalERP(const QString& sTabela)
{
    // With no catalogue this returns false, with no fallback name as in DBLocal.
    if (!CDSArquivo.active()) return false;
    const QString tab = NomeSQL(sTabela);
    bool found = false;
    CDSArquivo.setFiltered(false);
    // In LIKE, '_' stands for one character, so only names longer than the base pass the filter.
    // entradaDoCatalogo then keeps a name exactly four characters longer.
    CDSArquivo.setFilter(QStringLiteral("(ARQUIVO LIKE ") + Aspas(tab + QStringLiteral("_%")) +
                         QLatin1Char(')'));
    CDSArquivo.setFiltered(true);
    CDSArquivo.first();
    data::Field* arquivo = CDSArquivo.fieldByName(QStringLiteral("ARQUIVO"));
    while (!CDSArquivo.eof()) {
        if (entradaDoCatalogo(arquivo->asString(), tab)) {
            found = true;
            break;
        }
        CDSArquivo.next();
    }
    // The filter is cleared before returning, whether or not a match was found.
    CDSArquivo.setFiltered(false);
    return found;
}

void TDMConfig::SelectVZQArqLocal()
{
    // The SQL is rebuilt on every call, but the query is opened only when CDSArquivo is not yet
    // loaded.
    if (VZQArquivo.active()) VZQArquivo.close();
    VZQArquivo.sql().clear();
    VZQArquivo.sql().add(QStringLiteral("SELECT"));
    VZQArquivo.sql().add(QStringLiteral("ARQUIVO"));
    VZQArquivo.sql().add(QStringLiteral("FROM ARQLOCAL"));
    if (CDSArquivo.active()) return;
    VZQArquivo.Open();
    try {
        // copyFrom fills CDSArquivo from the open query. On failure the query is closed and the
        // exception passed on.
        CDSArquivo.copyFrom(VZQArquivo, true);
    } catch (...) {
        VZQArquivo.close();
        throw;
    }
    // The provider closes the query it opened.
    VZQArquivo.close();
}

void TDMConfig::SelectVZQEmpresas()
{
    // Leaves VZQEmpresas open on EMP_NOME and EMP_PAT for the caller to read.
    if (VZQEmpresas.active()) VZQEmpresas.close();
    VZQEmpresas.sql().clear();
    VZQEmpresas.sql().add(QStringLiteral("SELECT EMP_NOME, EMP_PAT FROM EMPRESA"));
    VZQEmpresas.Open();
}

// ---- company parameters -------------------------------------------------------------------------------

QString TDMConfig::BuscaParametro(const QString& pTipo, int pCodigo, bool pbMostraMsg)
{
    // Takes the second to fourth characters of FEmpresaPat: X001 gives 001, and a shorter value
    // gives whatever mid finds.
    const QString empresa = FEmpresaPat.mid(1, 3);
    // le reads VALOR for this type, code and company, and gives nullopt when no row exists.
    // envio::lembra is keyed by type|code|company, e.g. PED|12|001, and gets a null cache pointer
    // outside a send batch.
    const auto le = [&]() -> std::optional<QString> {
        envio::Consulta q(
            FCacheEnvio, VZDtERP,
            {QStringLiteral("SELECT VALOR FROM EMP_PARAM "), QStringLiteral("WHERE CODIGO = :CODIGO"),
             QStringLiteral("AND TIPO = ") + ParametroTexto(VZDtERP, QStringLiteral("TIPO")),
             QStringLiteral("AND EMPRESA = ") + ParametroTexto(VZDtERP, QStringLiteral("EMPRESA"))});
        q->paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
        q->paramByName(QStringLiteral("TIPO")).setAsString(pTipo);
        q->paramByName(QStringLiteral("EMPRESA")).setAsString(empresa);
        q->Open();
        if (q->isEmpty()) return std::nullopt;
        return q->fieldByName(QStringLiteral("VALOR"))->asString();
    };
    // Company settings: a send batch reads each one once.
    const std::optional<QString> valor =
        envio::lembra(FCacheEnvio ? &FCacheEnvio->parametros : nullptr,
                      pTipo + u'|' + QString::number(pCodigo) + u'|' + empresa, le);
    if (valor) return *valor;
    if (pbMostraMsg) {
        DMUI().MessageBox(
            QStringLiteral("Vevezuzozuze"),
            QStringLiteral("ATENÇÃO!!!  Necessário fazer a conversão dos parâmetros de empresa!\r"
                           "Parâmetro tipo: ") +
                pTipo + QStringLiteral(" número: ") + QString::number(pCodigo) +
                QStringLiteral(" não existe."),
            MsgIcon::Warning);
    }
    // A missing parameter yields a single space, not an empty string. The warning is shown only
    // when pbMostraMsg is set.
    return QStringLiteral(" ");
}

// ---- generic lookups -------------------------------------------------------------------------------

namespace {

QVariant buscaValor(TVZDatabase& db, const QString& tabela, const QString& sCampoNome,
                    const QString& sCampoBusca, const QList<Value>& valores)
{
    // sCampoBusca lists the columns returned and sCampoNome the condition columns. A blank
    // sCampoNome gives no condition, so the value comes from the whole table's first row.
    const QStringList busca = nomesCampos(sCampoBusca);
    const QStringList campos = sCampoNome.trimmed().isEmpty() ? QStringList() : nomesCampos(sCampoNome);
    TVZQuery q;
    q.setDatabase(&db);
    QList<QPair<QString, Value>> binds;
    // tabela is not checked here; both callers pass it through NomeSQL or DBLocal.
    const QString where = whereComParametros(db, campos, valores, binds);
    q.sql().add(QStringLiteral("select ") + busca.join(u',') + QStringLiteral(" from ") + tabela +
                QStringLiteral(" where ") + where);
    vincula(q, binds);
    q.Open();
    // List mode depends on a ';' in the raw sCampoBusca, not on how many names it held:
    // "NOME,CIDADE" selects both columns but returns only NOME.
    const bool varios = sCampoBusca.contains(u';');
    if (!varios) {
        // With one column and no row, the result is an empty string, not a null QVariant.
        if (q.isEmpty()) return QVariant(QStringLiteral(""));
        return q.field(0)->value().toVariant();
    }
    // With no row, list mode gives two null QVariants whatever the number of columns. With a row,
    // it gives one entry per selected column, in order.
    if (q.isEmpty()) return QVariantList{QVariant(), QVariant()};
    QVariantList out;
    for (int i = 0; i < q.fieldCount(); ++i) out << q.field(i)->value().toVariant();
    return out;
}

} // namespace

QVariant TDMConfig::BuscaValorERP(const QString& sTab, const QString& sCampoNome, const QString& sCampoBusca,
                                  const QString& sCampoValor, bool /*bRecria*/, bool bUsaDBLocal)
{
    // bRecria is ignored. sCampoValor is read as ';'-separated SQL literals, so "'ABC';5" binds
    // ABC and 5.
    return BuscaValorERPPar(sTab, sCampoNome, sCampoBusca, valoresDosLiterais(sCampoValor), bUsaDBLocal);
}

QVariant TDMConfig::BuscaValorConfig(const QString& sTab, const QString& sCampoNome,
                                     const QString& sCampoBusca, const QString& sCampoValor)
{
    return BuscaValorConfigPar(sTab, sCampoNome, sCampoBusca, valoresDosLiterais(sCampoValor));
}

QVariant TDMConfig::BuscaValorERPPar(const QString& sTab, const QString& sCampoNome,
                                     const QString& sCampoBusca, const QList<Value>& pValores,
                                     bool bUsaDBLocal)
{
    // With bUsaDBLocal the base name is resolved through DBLocal's catalogue and company suffix;
    // otherwise it is only checked.
    const QString tabela = bUsaDBLocal ? DBLocal(sTab) : NomeSQL(sTab);
    return buscaValor(VZDtERP, tabela, sCampoNome, sCampoBusca, pValores);
}

QVariant TDMConfig::BuscaValorConfigPar(const QString& sTab, const QString& sCampoNome,
                                        const QString& sCampoBusca, const QList<Value>& pValores)
{
    // Config lookups always use the checked name as given.
    return buscaValor(VZDtConfig, NomeSQL(sTab), sCampoNome, sCampoBusca, pValores);
}

QString TDMConfig::CriaWhere(const QString& sCampo, const QString& sValor)
{
    // Unlike whereComParametros, nothing is bound or checked here. "A;B" with "'x';'y'" gives "
    // 1=1  and A like 'x' and B like 'y'", and a missing value leaves " like " with nothing after
    // it.
    const QStringList campos = partes(sCampo);
    const QStringList valores = partes(sValor);
    QString where = QStringLiteral(" 1=1 ");
    for (int i = 0; i < campos.size(); ++i)
        where += QStringLiteral(" and ") + campos[i] + QStringLiteral(" like ") + valores.value(i);
    return where;
}

bool TDMConfig::Existe(const QString& sTabela, const QString& sCampoNome, const QString& sCampoValor)
{
    // Commas separate values too, so "'A','B'" reads as two values, and a comma inside a quoted
    // value splits it the same way.
    QString valores = sCampoValor;
    valores.replace(u',', u';');
    return ExistePar(sTabela, sCampoNome, valoresDosLiterais(valores));
}

bool TDMConfig::ExistePar(const QString& sTabela, const QString& sCampoNome, const QList<Value>& pValores)
{
    // Any Exception other than EAbort is shown and turned into false, so a failed query and an
    // absent row look alike to the caller. EAbort is rethrown so a cancel still unwinds.
    try {
        const QStringList campos = nomesCampos(sCampoNome);
        TVZQuery q;
        q.setDatabase(&VZDtERP);
        QList<QPair<QString, Value>> binds;
        const QString where = whereComParametros(VZDtERP, campos, pValores, binds);
        // The condition columns double as the select list, and the table is resolved through
        // DBLocal.
        q.sql().add(QStringLiteral("SELECT ") + campos.join(u',') + QStringLiteral(" FROM ") +
                    DBLocal(sTabela) + QStringLiteral(" WHERE ") + where);
        vincula(q, binds);
        q.Open();
        return !q.isEmpty();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        DMUI().MessageBox(QStringLiteral("Vevezuzozuze Orvek ZEL"), QStringLiteral("Erro: ") + e.message(),
                          MsgIcon::Error);
        return false;
    }
}

// ---- small operations -------------------------------------------------------------------------------

QString TDMConfig::Aspas(const QString& sValue)
{
    // Quotes inside are not doubled: O'B gives 'O'B', while QuotedStr gives 'O''B'.
    return QLatin1Char('\'') + sValue + QLatin1Char('\'');
}

QString TDMConfig::QuotedStr(const QString& sValue)
{
    QString v = sValue;
    v.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString TDMConfig::PermanecePonto(double vValor)
{
    // Only the first ',' in floatToStr's text becomes '.', so 1,5 reads 1.5. Text with no comma is
    // returned as it is.
    QString s = text::floatToStr(vValor);
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0) s[comma] = u'.';
    return s;
}

QString TDMConfig::CompletaZeros(qint64 pNumero, int pTamanho)
{
    // (12, 5) gives 00012, and a number already as long as pTamanho or longer is not cut. For -5
    // with 4, the zeros go before the sign: 00-5.
    QString s = QString::number(pNumero);
    while (s.size() < pTamanho) s.prepend(u'0');
    return s;
}

QString TDMConfig::Proximo(TVZDatabase* pBase, const QString& pTabela, const QString& pCampo, int pTam)
{
    // A null connection throws before any query is built.
    if (!pBase) throw EDatabaseError(QStringLiteral("Proximo: conexão não informada."));
    TVZQuery q;
    q.setDatabase(pBase);
    // The highest code compared as a number, codes that are not numbers left aside: as text, "99999"
    // stays above "100000" and a code such as "X0001" above every number, and the next code would be
    // the same one again.
    const QString codigo = QStringLiteral("TRIM(CAST(") + NomeSQL(pCampo, QStringLiteral("coluna")) +
                           QStringLiteral(" AS VARCHAR(40)))");
    // Only codes made of digits, with at most 18 characters, enter the MAX, so each one fits in
    // BIGINT.
    q.sql().add(QStringLiteral("SELECT MAX(CAST(") + codigo + QStringLiteral(" AS BIGINT)) AS VALOR FROM ") +
                NomeSQL(pTabela));
    q.sql().add(QStringLiteral("WHERE ") + codigo + QStringLiteral(" SIMILAR TO '[0-9]+' AND CHAR_LENGTH(") +
                codigo + QStringLiteral(") <= 18"));
    q.Open();
    // No row, a NULL MAX or text that does not parse counts as 0, so the first code is 1. With
    // pTam 6, a max of 41 gives 000042 and an empty table gives 000001.
    qint64 valor = 0;
    if (!q.isEmpty()) {
        data::Field* f = q.fieldByName(QStringLiteral("VALOR"));
        if (!f->isNull() && !text::tryStrToInt64(f->asString().trimmed(), valor)) valor = 0;
    }
    return CompletaZeros(valor + 1, pTam);
}

QString TDMConfig::MontaString(const QStringList& pLista)
{
    QString out;
    // Each item is followed by one space, so the text ends with a space; an empty list gives an
    // empty string.
    for (const QString& l : pLista) out += l + QLatin1Char(' ');
    return out;
}

QString TDMConfig::GetSQLInfo(TVZQuery& Qry)
{
    QString sql = Qry.sqlText();
    // Each parameter replaces only the first case-insensitive match of :NAME, with its value
    // quoted by QuotedStr even for numbers. A second use of the name stays in place, and :P1 also
    // matches the start of :P10.
    for (int i = 0; i < Qry.params().count(); ++i) {
        const sql::Param& p = Qry.params().at(i);
        const QString marca = QLatin1Char(':') + p.name();
        const qsizetype at = sql.indexOf(marca, 0, Qt::CaseInsensitive);
        if (at >= 0) sql.replace(at, marca.size(), QuotedStr(p.asString()));
    }
    return sql;
}

QDate TDMConfig::DataServidor()
{
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    // Returns the configuration server's date, falling back to the local date when no row comes
    // back.
    q.sql().add(QStringLiteral("SELECT CURRENT_DATE AS DTATUAL FROM  RDB$Database"));
    q.Open();
    if (q.isEmpty()) return QDate::currentDate();
    return q.fieldByName(QStringLiteral("DTATUAL"))->value().toDate();
}

int TDMConfig::BuscaUltCodigo()
{
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    // GEN_ID with step 0 reads the generator's current value without moving it; no row gives 0.
    q.sql().add(QStringLiteral("SELECT GEN_ID(CONFIG_CONF_CODIGO_GEN,0) AS CODIGO FROM  RDB$Database"));
    q.Open();
    if (q.isEmpty()) return 0;
    return q.fieldByName(QStringLiteral("CODIGO"))->asInteger();
}

QString TDMConfig::ListaRegioesConfig()
{
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    q.sql().add(QStringLiteral("SELECT TABP_REGIAO FROM TABPRECO WHERE TABP_CONFIG = :CODIGO"));
    // The code comes from the current VZQCadConfig record, which must be open at this point.
    q.paramByName(QStringLiteral("CODIGO"))
        .setValue(VZQCadConfig.fieldByName(QStringLiteral("CONF_CODIGO"))->value());
    q.Open();
    QStringList regioes;
    // Each region is quoted with QuotedStr and the list joined with ", ", e.g. 'N', 'S'.
    for (q.first(); !q.eof(); q.next()) regioes << QuotedStr(q.field(0)->asString());
    // With no region the fixed value is returned quoted, so the result is never empty.
    if (regioes.isEmpty()) return QuotedStr(QStringLiteral("ZZZZZ"));
    return regioes.join(QStringLiteral(", "));
}

QString TDMConfig::SelectConsultaRepres()
{
    // Only SQL text is returned; DBLocal resolves the REPRESEN name when the text is built.
    return MontaString({QStringLiteral("SELECT"), QStringLiteral("NOME,"), QStringLiteral("CODREP"),
                        QStringLiteral("FROM ") + DBLocal(QStringLiteral("REPRESEN")),
                        QStringLiteral("WHERE ATIVO = ") + Aspas(QStringLiteral("S"))});
}

QString TDMConfig::SelectConsultaClientes(const QString& pCodRep)
{
    QStringList l{QStringLiteral("SELECT"), QStringLiteral("CLI_NOME,"), QStringLiteral("CLI_CODI"),
                  QStringLiteral("FROM CLIENTE")};
    // A blank pCodRep lists every client; otherwise QuotedStr doubles any quote in the code.
    // CLIENTE is used as given, not through DBLocal.
    if (!pCodRep.trimmed().isEmpty()) l << QStringLiteral("WHERE CLI_CODREP =  ") + QuotedStr(pCodRep);
    return MontaString(l);
}

QString TDMConfig::SelectConsultaColecoes()
{
    return MontaString(
        {QStringLiteral("SELECT CODIGO, DESCRICAO FROM ") + DBLocal(QStringLiteral("COLECAO"))});
}

void TDMConfig::Ocupado(bool bValue, const void* /*Sender*/)
{
    DMUI().SetBusy(bValue);
}

void TDMConfig::FechaTabelasConfig()
{
    // Only open queries on VZDtConfig are closed; those on the ERP connection stay open.
    for (TVZQuery* q : Queries())
        if (q->active() && q->Database() == &VZDtConfig) q->close();
}

void TDMConfig::DeletaDadosSemCommit(int pCodigo, const QString& pTabela, const QString& pCampoChave,
                                     TVZQuery* pQuery)
{
    // The caller's query is closed before its rows are deleted, and nothing is committed here.
    if (pQuery && pQuery->active()) pQuery->close();
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    q.sql().add(QStringLiteral("DELETE FROM ") + NomeSQL(pTabela) + QStringLiteral(" WHERE ") +
                NomeSQL(pCampoChave, QStringLiteral("coluna")) + QStringLiteral(" = :CODIGO"));
    // Every caller passes the code of the configuration being edited; the header record decides
    // while it is open.
    data::Field* conf =
        VZQCadConfig.active() ? VZQCadConfig.findField(QStringLiteral("CONF_CODIGO")) : nullptr;
    // pCodigo counts only when the header is closed or has no CONF_CODIGO. With pCodigo 7 and the
    // header on 12, the rows of 12 are deleted.
    if (conf) q.paramByName(QStringLiteral("CODIGO")).setValue(conf->value());
    else q.paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
    q.ExecSQL();
}

bool TDMConfig::DeletaDados(int pCodigo, const QString& pTabela, const QString& pCampoChave, TVZQuery* pQuery)
{
    try {
        DeletaDadosSemCommit(pCodigo, pTabela, pCampoChave, pQuery);
        // A delete that ran but could not be committed must not reach a later commit.
        TVZTransactionGuard unidade(VZTransactionConfig);
        unidade.Commit();
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        DMUI().ShowMessage(e.message());
        return false;
    }
}

} // namespace vz

// Configuration header: the list of configurations, the header being edited, its save (insert or
// update, alone or with the representatives), the release dates, the tests before a change or a
// deletion, the deletion of a whole configuration, and the release as one operation.
#include "UntDMConfig.h"

#include "UnidadeConfig.h"

namespace vz {

namespace {

// A date-time parameter; an invalid date writes NULL.
void parData(TVZQuery& q, const char* nome, const QDateTime& valor)
{
    // An invalid QDateTime, such as a default-constructed one from a Null column, sets the type to
    // date-time and then clears the parameter. The column gets NULL, and the parameter still has a
    // date-time type.
    sql::Param& p = q.paramByName(QLatin1String(nome));
    if (valor.isValid()) p.setAsDateTime(valor);
    else {
        p.setDataType(data::FieldType::ftDateTime);
        p.clear();
    }
}

void parTexto(TVZQuery& q, const char* nome, const QString& valor)
{
    q.paramByName(QLatin1String(nome)).setAsString(valor);
}

// The header values as GravaConfiguracao takes them.
struct Cabecalho {
    // The member order must follow GravaConfiguracao's parameters. That method fills the struct by
    // positional aggregate initialization, so reordering members would silently move values into
    // the wrong columns.
    QString descricao;
    QDateTime dtValidade;
    double vlrMinimo = 0.0;
    double vlrMinimoPed = 0.0;
    double qtdeMaxItem = 0.0;
    QString empresa;
    QString bloqueia;
    int refer = 0;
    QString tpItem;
    QString idConverte;
    QString idDigPreco;
    QString idCliEmailObr;
    QString idRelEstoque;
    QString idImgProduto;
    QString observacao;
    QString idDigColecao;
    QDateTime dtDeEntrega;
    QDateTime dtAteEntrega;
};

// Each entry but the last carries its own trailing comma, because SelectVZQCadConfig adds them as
// separate SQL lines after SELECT. The list also reads codes, dates and user columns that
// kCabecalho never writes.
const QStringList kColunasCabecalho{
    QStringLiteral("CONF_CODIGO,"),        QStringLiteral("CONF_DESCRICAO,"),
    QStringLiteral("CONF_ALTERACAO,"),     QStringLiteral("CONF_DTCRIACAO,"),
    QStringLiteral("CONF_HRCRIACAO,"),     QStringLiteral("CONF_DTULTALTER,"),
    QStringLiteral("CONF_HRULTALTER,"),    QStringLiteral("CONF_USUULTALT,"),
    QStringLiteral("CONF_DTLIBERACAO,"),   QStringLiteral("CONF_HRLIBERACAO,"),
    QStringLiteral("CONF_DTVALIDADE,"),    QStringLiteral("CONF_VLRMINIMO,"),
    QStringLiteral("CONF_VLRMINIMOPED,"),  QStringLiteral("CONF_NRREFER,"),
    QStringLiteral("CONF_EMPPAT,"),        QStringLiteral("CONF_IDTPITEM,"),
    QStringLiteral("CONF_IDCONVERTE,"),    QStringLiteral("CONF_IDDIGPRECO,"),
    QStringLiteral("CONF_IDCLIEMAILOBR,"), QStringLiteral("CONF_IDRELESTOQUE,"),
    QStringLiteral("CONF_IDIMGPRODUTO,"),  QStringLiteral("CONF_IDBLOQPEDDTSUP,"),
    QStringLiteral("CONF_OBSERVACAO,"),    QStringLiteral("CONF_DTDEENTREGA,"),
    QStringLiteral("CONF_DTATEENTREGA,"),  QStringLiteral("CONF_IDDIGCOLECAO,"),
    QStringLiteral("CONF_QTDEMAXITEM")};

// The header columns a save writes, in the order of valoresCabecalho, with their captions.
const TConjuntoConfig kCabecalho{
    QStringLiteral("CONFIG"),
    QStringLiteral("CONF_CODIGO"),
    {QStringLiteral("CONF_CODIGO")},
    {QStringLiteral("CONF_DESCRICAO"), QStringLiteral("CONF_DTVALIDADE"), QStringLiteral("CONF_VLRMINIMO"),
     QStringLiteral("CONF_VLRMINIMOPED"), QStringLiteral("CONF_QTDEMAXITEM"), QStringLiteral("CONF_EMPPAT"),
     QStringLiteral("CONF_IDBLOQPEDDTSUP"), QStringLiteral("CONF_NRREFER"), QStringLiteral("CONF_IDTPITEM"),
     QStringLiteral("CONF_IDCONVERTE"), QStringLiteral("CONF_IDDIGPRECO"),
     QStringLiteral("CONF_IDCLIEMAILOBR"), QStringLiteral("CONF_IDRELESTOQUE"),
     QStringLiteral("CONF_IDIMGPRODUTO"), QStringLiteral("CONF_OBSERVACAO"),
     QStringLiteral("CONF_IDDIGCOLECAO"), QStringLiteral("CONF_DTDEENTREGA"),
     QStringLiteral("CONF_DTATEENTREGA")},
    QStringLiteral("Configuração, campo"),
    {QStringLiteral("Descrição"), QStringLiteral("Data de Validade"),
     QStringLiteral("Valor Mínimo Por Duplicata"), QStringLiteral("Valor Mínimo Por Pedido"),
     QStringLiteral("Quantidade Máxima Por Cor e Tam"), QStringLiteral("Empresa"),
     QStringLiteral("Bloquear Pedidos novos com data superior a data Validade"),
     QStringLiteral("Nr. Mínimo Contatos"), QStringLiteral("Tipo do Item"), QStringLiteral("Converte Itens"),
     QStringLiteral("Liberar digitação de preços para o Representante"),
     QStringLiteral("Solicitar E-mail do Cliente"), QStringLiteral("Liberar a Consulta dos Relatórios"),
     QStringLiteral("Imagens dos Produtos"), QStringLiteral("Observação"),
     QStringLiteral("Validar a digitação de somente uma coleção"), QStringLiteral("Período Entrega De"),
     QStringLiteral("Período Entrega Até")}};

// A save turns an invalid date into a Null Value, and dataDe turns Null back into an invalid
// QDateTime, so an empty date survives the merge as empty.
Value dataValor(const QDateTime& d)
{
    return d.isValid() ? Value(d) : Value();
}

QDateTime dataDe(const Value& v)
{
    return v.isNull() ? QDateTime() : v.toDateTime();
}

// Index order must match the column list of kCabecalho (0 = CONF_DESCRICAO through 17 =
// CONF_DTATEENTREGA) and the indexes that cabecalhoDe reads.
std::vector<Value> valoresCabecalho(const Cabecalho& c)
{
    return {Value(c.descricao),       dataValor(c.dtValidade),  Value(c.vlrMinimo),  Value(c.vlrMinimoPed),
            Value(c.qtdeMaxItem),     Value(c.empresa),         Value(c.bloqueia),   Value(c.refer),
            Value(c.tpItem),          Value(c.idConverte),      Value(c.idDigPreco), Value(c.idCliEmailObr),
            Value(c.idRelEstoque),    Value(c.idImgProduto),    Value(c.observacao), Value(c.idDigColecao),
            dataValor(c.dtDeEntrega), dataValor(c.dtAteEntrega)};
}

// Expects at least 18 values in the order of valoresCabecalho. A Null numeric becomes zero; for
// example, Null at index 7 gives refer 0.
Cabecalho cabecalhoDe(const std::vector<Value>& v)
{
    Cabecalho c;
    c.descricao = v[0].toString();
    c.dtValidade = dataDe(v[1]);
    c.vlrMinimo = v[2].isNull() ? 0.0 : v[2].toDouble();
    c.vlrMinimoPed = v[3].isNull() ? 0.0 : v[3].toDouble();
    c.qtdeMaxItem = v[4].isNull() ? 0.0 : v[4].toDouble();
    c.empresa = v[5].toString();
    c.bloqueia = v[6].toString();
    c.refer = v[7].isNull() ? 0 : v[7].toInt();
    c.tpItem = v[8].toString();
    c.idConverte = v[9].toString();
    c.idDigPreco = v[10].toString();
    c.idCliEmailObr = v[11].toString();
    c.idRelEstoque = v[12].toString();
    c.idImgProduto = v[13].toString();
    c.observacao = v[14].toString();
    c.idDigColecao = v[15].toString();
    c.dtDeEntrega = dataDe(v[16]);
    c.dtAteEntrega = dataDe(v[17]);
    return c;
}

// CONF_CODIGO of the header being edited; Null when there is none (a new header).
Value codigoAtual(TDMConfig& dm)
{
    // A closed query, a missing CONF_CODIGO field or an empty result all mean "no header yet",
    // which makes the next save an INSERT.
    if (!dm.VZQCadConfig.active()) return Value();
    data::Field* f = dm.VZQCadConfig.findField(QStringLiteral("CONF_CODIGO"));
    if (!f || dm.VZQCadConfig.isEmpty()) return Value();
    return f->value();
}

// Inserts or updates the header without committing; the code of the header written. An update
// writes the columns this user changed since the header was read, and keeps the others as stored.
Value escreveCabecalho(TDMConfig& dm, const Cabecalho& tela)
{
    const Value codigo = codigoAtual(dm);
    const bool altera = !codigo.isNull();
    Cabecalho c = tela;
    if (altera) {
        // The configuration is held before the stored values are read and merged, so another save
        // or release of the same code waits instead of interleaving.
        unidade::trava(dm, codigo);
        // MesclaColunas gets the screen values in kCabecalho order and returns a merged vector in
        // the same order. cabecalhoDe then rebuilds the struct that the UPDATE actually writes, so
        // c, not tela, is bound below.
        c = cabecalhoDe(dm.Leituras().MesclaColunas(kCabecalho, codigo, TLeiturasConfig::Chave({codigo}, 1),
                                                    valoresCabecalho(tela)));
    }
    TVZQuery q;
    q.setDatabase(&dm.VZDtConfig);
    if (altera) {
        // Each save stamps the day of the last change, shown as "Data" and in the list.
        for (const char* l : {"UPDATE CONFIG SET",
                              "CONF_DESCRICAO = :DESCRICAO,",
                              "CONF_DTVALIDADE = :DTVALIDADE,",
                              "CONF_VLRMINIMO = :VLRMINIMO,",
                              "CONF_VLRMINIMOPED = :VLRMINIMOPED,",
                              "CONF_EMPPAT = :EMPPAT,",
                              "CONF_NRREFER = :NRREFER,",
                              "CONF_IDTPITEM = :IDTPITEM,",
                              "CONF_IDCONVERTE = :IDCONVERTE,",
                              "CONF_IDDIGPRECO = :IDDIGPRECO,",
                              "CONF_IDCLIEMAILOBR = :IDCLIEMAILOBR,",
                              "CONF_IDRELESTOQUE = :IDRELESTOQUE,",
                              "CONF_IDIMGPRODUTO = :IDIMGPRODUTO,",
                              "CONF_IDBLOQPEDDTSUP = :IDBLOQPEDDTSUP,",
                              "CONF_OBSERVACAO = :OBSERVACAO,",
                              "CONF_DTDEENTREGA = :DTDEENTREGA,",
                              "CONF_DTATEENTREGA = :DTATEENTREGA,",
                              "CONF_IDDIGCOLECAO = :IDDIGCOLECAO,",
                              "CONF_QTDEMAXITEM = :QTDEMAXITEM,",
                              "CONF_DTULTALTER = CURRENT_DATE,",
                              "CONF_HRULTALTER = CURRENT_TIME",
                              "WHERE CONF_CODIGO = :CODIGO"})
            q.sql().add(QLatin1String(l));
        // setValue keeps the Value as read from the dataset instead of converting it.
        q.paramByName(QStringLiteral("CODIGO")).setValue(codigo);
    } else {
        for (const char* l :
             {"INSERT INTO CONFIG (", "CONF_DESCRICAO, CONF_DTVALIDADE, CONF_VLRMINIMO, CONF_VLRMINIMOPED,",
              "CONF_EMPPAT, CONF_IDBLOQPEDDTSUP, CONF_NRREFER, CONF_IDTPITEM, CONF_IDCONVERTE,",
              "CONF_IDDIGPRECO, CONF_IDCLIEMAILOBR, CONF_IDRELESTOQUE, CONF_IDIMGPRODUTO, CONF_OBSERVACAO,",
              "CONF_DTDEENTREGA, CONF_DTATEENTREGA, CONF_IDDIGCOLECAO, CONF_QTDEMAXITEM,",
              // Made today: the day it was made is the day of its last change too.
              "CONF_DTCRIACAO, CONF_HRCRIACAO, CONF_DTULTALTER, CONF_HRULTALTER) VALUES (",
              ":DESCRICAO, :DTVALIDADE, :VLRMINIMO, :VLRMINIMOPED,",
              ":EMPPAT, :IDBLOQPEDDTSUP, :NRREFER, :IDTPITEM, :IDCONVERTE,",
              ":IDDIGPRECO, :IDCLIEMAILOBR, :IDRELESTOQUE, :IDIMGPRODUTO, :OBSERVACAO,",
              ":DTDEENTREGA, :DTATEENTREGA, :IDDIGCOLECAO, :QTDEMAXITEM,",
              "CURRENT_DATE, CURRENT_TIME, CURRENT_DATE, CURRENT_TIME)",
              // The new code comes back with the insert: another workstation inserting at the
              // same time cannot hand this one its code.
              "RETURNING CONF_CODIGO"})
            q.sql().add(QLatin1String(l));
    }
    // Both statements use the same parameter names, so one block binds either the UPDATE or the
    // INSERT.
    parTexto(q, "DESCRICAO", c.descricao);
    parData(q, "DTVALIDADE", c.dtValidade);
    q.paramByName(QStringLiteral("VLRMINIMO")).setAsFloat(c.vlrMinimo);
    q.paramByName(QStringLiteral("VLRMINIMOPED")).setAsFloat(c.vlrMinimoPed);
    parTexto(q, "EMPPAT", c.empresa);
    parTexto(q, "IDBLOQPEDDTSUP", c.bloqueia);
    q.paramByName(QStringLiteral("NRREFER")).setAsInteger(c.refer);
    parTexto(q, "IDTPITEM", c.tpItem);
    parTexto(q, "IDCONVERTE", c.idConverte);
    parTexto(q, "IDDIGPRECO", c.idDigPreco);
    parTexto(q, "IDCLIEMAILOBR", c.idCliEmailObr);
    parTexto(q, "IDRELESTOQUE", c.idRelEstoque);
    parTexto(q, "IDIMGPRODUTO", c.idImgProduto);
    parTexto(q, "OBSERVACAO", c.observacao);
    parData(q, "DTDEENTREGA", c.dtDeEntrega);
    parData(q, "DTATEENTREGA", c.dtAteEntrega);
    parTexto(q, "IDDIGCOLECAO", c.idDigColecao);
    q.paramByName(QStringLiteral("QTDEMAXITEM")).setAsFloat(c.qtdeMaxItem);
    if (altera) {
        // The code is already known, so the update runs without reading anything back.
        q.ExecSQL();
        return codigo;
    }
    // The INSERT is opened as a query, not executed, because RETURNING gives a result row holding
    // the generated CONF_CODIGO.
    q.open();
    const Value novo = q.isEmpty() ? Value() : q.fieldByName(QStringLiteral("CONF_CODIGO"))->value();
    q.close();
    // If no row or a Null code comes back, this throws, so the caller's transaction block is left
    // before its Commit and no header without a code is confirmed.
    if (novo.isNull()) throw EDatabaseError(QStringLiteral("A configuração gravada não recebeu código."));
    return novo;
}

// The header values from the current row of VZQCadConfig.
Cabecalho cabecalhoDaTela(TVZQuery& cad)
{
    // Reads the screen's current row, including unsaved edits, because GravaCfgRepres saves the
    // header from VZQCadConfig rather than from parameters.
    const auto campo = [&](const char* nome) { return cad.fieldByName(QLatin1String(nome)); };
    const auto dataHora = [&](const char* nome) {
        data::Field* f = campo(nome);
        // A Null date becomes an invalid QDateTime, which parData later writes as NULL.
        return f->isNull() ? QDateTime() : f->asDateTime();
    };
    Cabecalho c;
    c.dtValidade = dataHora("CONF_DTVALIDADE");
    c.vlrMinimo = campo("CONF_VLRMINIMO")->asFloat();
    c.vlrMinimoPed = campo("CONF_VLRMINIMOPED")->asFloat();
    c.qtdeMaxItem = campo("CONF_QTDEMAXITEM")->asFloat();
    c.bloqueia = campo("CONF_IDBLOQPEDDTSUP")->asString();
    c.refer = campo("CONF_NRREFER")->asInteger();
    c.tpItem = campo("CONF_IDTPITEM")->asString();
    c.idConverte = campo("CONF_IDCONVERTE")->asString();
    c.idDigPreco = campo("CONF_IDDIGPRECO")->asString();
    c.idCliEmailObr = campo("CONF_IDCLIEMAILOBR")->asString();
    c.idRelEstoque = campo("CONF_IDRELESTOQUE")->asString();
    c.idImgProduto = campo("CONF_IDIMGPRODUTO")->asString();
    c.observacao = campo("CONF_OBSERVACAO")->asString();
    c.idDigColecao = campo("CONF_IDDIGCOLECAO")->asString();
    c.dtDeEntrega = dataHora("CONF_DTDEENTREGA");
    c.dtAteEntrega = dataHora("CONF_DTATEENTREGA");
    c.empresa = campo("CONF_EMPPAT")->asString();
    c.descricao = campo("CONF_DESCRICAO")->asString();
    return c;
}

} // namespace

void TDMConfig::SelectVZQConfigs()
{
    // The SQL is rebuilt on every call, so the list always reflects the current CONFIG table.
    if (VZQConfigs.active()) VZQConfigs.close();
    VZQConfigs.setDatabase(&VZDtConfig);
    VZQConfigs.sql().clear();
    VZQConfigs.sql().add(QStringLiteral("SELECT"));
    for (const char* c :
         {"CONF_CODIGO,",         "CONF_DESCRICAO,",     "CONF_ALTERACAO,",    "CONF_DTULTALTER,",
          "CONF_DTLIBERACAO,",    "CONF_DTVALIDADE,",    "CONF_VLRMINIMO,",    "CONF_VLRMINIMOPED,",
          "CONF_NRREFER,",        "CONF_EMPPAT,",        "CONF_IDTPITEM,",     "CONF_IDCONVERTE,",
          "CONF_IDDIGPRECO,",     "CONF_IDCLIEMAILOBR,", "CONF_IDRELESTOQUE,", "CONF_IDIMGPRODUTO,",
          "CONF_IDBLOQPEDDTSUP,", "CONF_OBSERVACAO,",    "CONF_DTDEENTREGA,",  "CONF_DTATEENTREGA,",
          "CONF_IDDIGCOLECAO,",   "CONF_QTDEMAXITEM"})
        VZQConfigs.sql().add(QLatin1String(c));
    VZQConfigs.sql().add(QStringLiteral("FROM CONFIG"));
    VZQConfigs.sql().add(QStringLiteral("ORDER BY CONF_CODIGO"));
    VZQConfigs.Open();
    // With ORDER BY CONF_CODIGO, moving to the last row puts the cursor on the highest code.
    if (!VZQConfigs.isEmpty()) VZQConfigs.last();
}

bool TDMConfig::SelectVZQCadConfig(int pCodigo)
{
    // Pending edits or inserts are cancelled before reopening, so switching configuration discards
    // anything not yet saved.
    if (VZQCadConfig.active()) {
        if (VZQCadConfig.state() == data::DataSetState::dsEdit ||
            VZQCadConfig.state() == data::DataSetState::dsInsert)
            VZQCadConfig.cancel();
        VZQCadConfig.close();
    }
    // The SELECT is built only once; later calls only bind a new CODIGO.
    if (VZQCadConfig.sql().count() == 0) {
        VZQCadConfig.sql().add(QStringLiteral("SELECT"));
        for (const QString& c : kColunasCabecalho) VZQCadConfig.sql().add(c);
        VZQCadConfig.sql().add(QStringLiteral("FROM CONFIG WHERE CONF_CODIGO = :CODIGO"));
    }
    VZQCadConfig.paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
    // Registers the header read for this code with Leituras before opening. escreveCabecalho's
    // MesclaColunas later uses this read to tell this user's changes from stored values.
    Leituras().Guarda(kCabecalho, Value(pCodigo));
    VZQCadConfig.Open();
    // Masks and currency format are set after Open, once the fields exist.
    for (const char* c : {"CONF_DTVALIDADE", "CONF_DTLIBERACAO", "CONF_DTDEENTREGA", "CONF_DTATEENTREGA"})
        VZQCadConfig.fieldByName(QLatin1String(c))->setEditMask(QStringLiteral("!99/99/9900;1;_"));
    for (const char* c : {"CONF_VLRMINIMO", "CONF_VLRMINIMOPED"})
        VZQCadConfig.fieldByName(QLatin1String(c))->setCurrency(true);
    // Returns false when no CONFIG row has this code; the query is left open but empty.
    return !VZQCadConfig.isEmpty();
}

bool TDMConfig::GravaConfiguracao(const QString& pDescricao, const QDateTime& pDtValidade, double pVlrMinimo,
                                  double pVlrMinimoPed, double pQtdeMaxItem, const QString& pEmpresa,
                                  const QString& pBloqueia, int pRefer, const QString& pTpItem,
                                  const QString& pIdConverte, const QString& pIdDigPreco,
                                  const QString& pIdCliEmailObr, const QString& pIdRelEstoque,
                                  const QString& pIdImgProduto, const QString& pObservacao,
                                  const QString& pIdDigColecao, const QDateTime& pDtDeEntrega,
                                  const QDateTime& pDtAteEntrega)
{
    // Positional: each argument lands in the Cabecalho member at the same position.
    const Cabecalho c{pDescricao,    pDtValidade,   pVlrMinimo,  pVlrMinimoPed, pQtdeMaxItem, pEmpresa,
                      pBloqueia,     pRefer,        pTpItem,     pIdConverte,   pIdDigPreco,  pIdCliEmailObr,
                      pIdRelEstoque, pIdImgProduto, pObservacao, pIdDigColecao, pDtDeEntrega, pDtAteEntrega};
    // Decided before saving. When true, the screen is reopened afterwards on the generated code,
    // so later saves update instead of inserting again.
    const bool novo = codigoAtual(*this).isNull();
    const Value codigo = unidade::avisaConflito([&] {
        try {
            TVZTransactionGuard unidade(VZTransactionConfig);
            const Value v = escreveCabecalho(*this, c);
            unidade.Commit();
            // Readings are closed as successful only after the commit. Any exception closes them
            // as failed and is rethrown to avisaConflito.
            unidade::encerraLeituras(*this, true);
            return v;
        } catch (...) {
            unidade::encerraLeituras(*this, false);
            throw;
        }
    });
    if (novo) SelectVZQCadConfig(int(codigo.toInt64()));
    // Always true; a failed save reaches the caller as an exception, not as false.
    return true;
}

bool TDMConfig::GravaCfgRepres(TClientDataSet& pCDSRepres)
{
    const Cabecalho c = cabecalhoDaTela(VZQCadConfig);
    const bool novo = codigoAtual(*this).isNull();
    const Value codigo = unidade::avisaConflito([&] {
        TVZTransactionGuard cabecalho(VZTransactionConfig);
        // Discards the Leituras readings if escreveCabecalho throws. It is disarmed after success
        // so the readings stay open for the representatives' save.
        struct Descarta {
            TDMConfig& dm;
            bool ativo = true;
            ~Descarta()
            {
                if (ativo) dm.Leituras().Descarta();
            }
        } descarta{*this};
        const Value v = escreveCabecalho(*this, c);
        descarta.ativo = false;
        // Committed or rolled back with the representatives: a failure takes the header back
        // too, and the screen still holds what the user typed.
        cabecalho.Dismiss();
        return v;
    });
    // unidade::grava runs the representatives' rewrite and reports failure as false. In that case
    // the header is not reopened, and the screen keeps the typed values.
    if (!unidade::grava(*this, [&] { ReescreveRepresentantes(codigo, pCDSRepres); })) return false;
    if (novo) SelectVZQCadConfig(int(codigo.toInt64()));
    return true;
}

bool TDMConfig::GravaDtLiberacao(const QDateTime& pData, const QDateTime& pDtValidade,
                                 const QDateTime& pDtDeEntrega, const QDateTime& pDtAteEntrega)
{
    return unidade::grava(*this, [&] {
        TVZQuery q;
        q.setDatabase(&VZDtConfig);
        for (const char* l : {"UPDATE CONFIG SET", "CONF_DTLIBERACAO = :DATA,",
                              "CONF_DTVALIDADE = :VALIDADE,", "CONF_DTDEENTREGA = :DTDEENTREGA,",
                              "CONF_DTATEENTREGA = :DTATEENTREGA", "WHERE CONF_CODIGO = :CODIGO"})
            q.sql().add(QLatin1String(l));
        // Any invalid date goes to NULL through parData. LiberaConfiguracao, however, always
        // passes defaulted delivery dates here.
        parData(q, "DATA", pData);
        parData(q, "VALIDADE", pDtValidade);
        parData(q, "DTDEENTREGA", pDtDeEntrega);
        parData(q, "DTATEENTREGA", pDtAteEntrega);
        // The code comes from the current screen row, so VZQCadConfig must be open on the
        // configuration being released.
        q.paramByName(QStringLiteral("CODIGO"))
            .setValue(VZQCadConfig.fieldByName(QStringLiteral("CONF_CODIGO"))->value());
        q.ExecSQL();
    });
}

bool TDMConfig::VerificaHouveSincr(int piCodConfig)
{
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    // DISTINCT 1 gives at most one row, so the result is true exactly when some representative of
    // this configuration has a synchronization date.
    q.sql().add(QStringLiteral("SELECT DISTINCT 1 AS REPRES FROM CONFIG_REPRES CR "));
    q.sql().add(QStringLiteral("WHERE CR.DTSINCRONIZACAO IS NOT NULL"));
    q.sql().add(QStringLiteral("AND CR.CONF_CODIGO = :CODIGO"));
    q.paramByName(QStringLiteral("CODIGO")).setAsInteger(piCodConfig);
    q.Open();
    return !q.isEmpty();
}

bool TDMConfig::OkElimina(int pCodigo)
{
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    // True only when the code exists and has no release date. An unknown code also returns false,
    // so deletion refuses it.
    q.sql().add(QStringLiteral("SELECT DISTINCT 1 AS CONF_CODIGO FROM CONFIG WHERE CONF_CODIGO  = :CODIGO"));
    q.sql().add(QStringLiteral("AND CONF_DTLIBERACAO IS NULL"));
    q.paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
    q.Open();
    return !q.isEmpty();
}

bool TDMConfig::EliminaConfig(int pCodigo)
{
    // Children before CONFIG (foreign keys). The delivery periods (TABPRZ) and the item order
    // (PRODUTO_ORDEM) stay under the deleted code: stored databases and the representatives'
    // application may still read them.
    static const char* const kDeletes[] = {
        "DELETE FROM ENTREGA_PROD WHERE ENPR_CONFIG = :CODIGO",
        "DELETE FROM CONFIG_ITENS_BLOQ_EST WHERE CIB_CONFIG = :CODIGO",
        "DELETE FROM CONFIG_ITENS_ESGOTADOS WHERE CIE_CONFIG = :CODIGO",
        "DELETE FROM COTAS WHERE COTAS_CONFIG = :CODIGO",
        "DELETE FROM TABPRE_PRODUTO WHERE PREC_CONFIG = :CODIGO",
        "DELETE FROM PA_ITEn WHERE PAIT_CONFIG = :CODIGO",
        "DELETE FROM TABPRECO WHERE TABP_CONFIG = :CODIGO",
        "DELETE FROM PRODUTO WHERE PROD_CONF = :CODIGO",
        "DELETE FROM CONDICAO WHERE COND_CONF = :CODIGO",
        "DELETE FROM COLECAO WHERE COL_CONFIG = :CODIGO",
        "DELETE FROM CONFIG_REPRES WHERE CONF_CODIGO = :CODIGO",
        "DELETE FROM CONFIG_IMAGEM WHERE CNFIMG_CONFIG = :CODIGO",
        "DELETE FROM CONFIG WHERE CONF_CODIGO = :CODIGO",
    };
    return unidade::grava(*this, [&] {
        // A release or save of the same configuration under way finishes first; one released
        // meanwhile stays.
        unidade::trava(*this, Value(pCodigo));
        // Checked after trava, so a release committed while waiting for the hold still blocks the
        // deletion. The exception goes to unidade::grava, which undoes any deletes already run.
        if (!OkElimina(pCodigo)) throw Exception(QStringLiteral("Carga já Liberada! Não pode excluir."));
        TVZQuery q;
        q.setDatabase(&VZDtConfig);
        // One query is reused for every statement; CODIGO is bound again after each SQL
        // replacement.
        for (const char* d : kDeletes) {
            q.sql().clear();
            q.sql().add(QLatin1String(d));
            q.paramByName(QStringLiteral("CODIGO")).setAsInteger(pCodigo);
            q.ExecSQL();
        }
    });
}

bool TDMConfig::VerificaCheckBoxPrzMedio()
{
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    // FIRST 1 stops at the first client with a positive average term; the result only says whether
    // any such client exists.
    q.sql().add(QStringLiteral("SELECT FIRST 1 CLI_CODI FROM CLIENTE WHERE CLI_PRZMEDIO > 0"));
    q.Open();
    return !q.isEmpty();
}

} // namespace vz

namespace vz {

TDMConfig::TResultadoLiberacao TDMConfig::LiberaConfiguracao(const TLiberacao& pLiberacao,
                                                             IProgressSink* poProgresso)
{
    TResultadoLiberacao r;
    // The release step hides "Confirmar" when viewing; a call that reaches here all the same
    // writes nothing.
    if (unidade::visualizando(*this)) {
        // Refusals are returned in Recusa before anything is written, and the caller gets no
        // EtapaFalha for them.
        r.Recusa = QStringLiteral("A configuração está aberta apenas para visualização. Impossível liberar.");
        return r;
    }
    // With no open header or no code, r comes back as built, with no Recusa, Erro or step.
    if (!VZQCadConfig.active() || VZQCadConfig.isEmpty()) return r;
    const Value codigo = unidade::codigoConfig(*this);
    if (codigo.isNull()) return r;
    const int conf = int(codigo.toInt64());
    // An early test, so the user hears about synchronization before any lock is taken; it is
    // repeated under the lock below.
    if (VerificaHouveSincr(conf)) {
        r.Recusa = QStringLiteral("Configuração já possui sincronizações. Impossível atualizar.");
        return r;
    }
    if (!pLiberacao.Validade.isValid()) {
        r.Recusa = QStringLiteral("Informar Data de Validade.");
        return r;
    }
    // Open ends default to 2000-01-01 and 2050-12-31. For example, with no start and an end of
    // 1999-12-31, de becomes 2000-01-01, which is later than ate, so the release is refused.
    const QDateTime de =
        pLiberacao.DeEntrega.isValid() ? pLiberacao.DeEntrega : QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    const QDateTime ate =
        pLiberacao.AteEntrega.isValid() ? pLiberacao.AteEntrega : QDateTime(QDate(2050, 12, 31), QTime(0, 0));
    if (ate < de) {
        r.Recusa = QStringLiteral("Data de entrega inicial maior que a final.");
        return r;
    }
    // Checks every item's delivery date against the same de and ate that are saved with the header
    // and the release dates.
    if (!ValidaDataEntregaItensCarga(conf, de, ate)) {
        r.Recusa = QStringLiteral(
            "Há produtos com data de entrega fora do período de entrega da carga. Impossível continuar.");
        return r;
    }

    TVZQuery& cad = VZQCadConfig;
    // Taken before the steps run, so header edits still pending on screen are saved inside the
    // same release unit.
    const bool salvaCabecalho =
        cad.state() == data::DataSetState::dsEdit || cad.state() == data::DataSetState::dsInsert;
    const auto etapas = [&] {
        // Records the name of the first step that returns false. Because of the && chain below, no
        // later step runs after a failure.
        const auto etapa = [&](const char* nome, bool ok) {
            if (!ok) r.EtapaFalha = QString::fromUtf8(nome);
            return ok;
        };
        // The configuration is held until the release commits: one another user deleted is not
        // released, and a deletion or save of it waits meanwhile.
        try {
            TLeiturasConfig::TravaConfig(*this, codigo, QStringLiteral("Nada foi liberado."));
        } catch (const Exception& e) {
            r.Recusa = unidade::conflitoConcorrente(e) ? unidade::textoConflito() : e.message();
            return false;
        }
        // Repeated under the hold, because a synchronization may have happened between the first
        // test and the lock.
        if (VerificaHouveSincr(conf)) {
            r.Recusa = QStringLiteral("Configuração já possui sincronizações. Impossível atualizar.");
            return false;
        }
        if (salvaCabecalho) {
            const auto f = [&](const char* n) { return cad.fieldByName(QLatin1String(n)); };
            // Set before the call, because GravaConfiguracao reports failure only by throwing; the
            // name stays if it throws and is cleared on success. The saved header takes Validade
            // from pLiberacao and the defaulted de and ate, not the screen's dates.
            r.EtapaFalha = QStringLiteral("a gravação dos dados da configuração");
            GravaConfiguracao(f("CONF_DESCRICAO")->asString(), pLiberacao.Validade,
                              f("CONF_VLRMINIMO")->asFloat(), f("CONF_VLRMINIMOPED")->asFloat(),
                              f("CONF_QTDEMAXITEM")->asFloat(), f("CONF_EMPPAT")->asString(),
                              f("CONF_IDBLOQPEDDTSUP")->asString(), int(f("CONF_NRREFER")->asInteger()),
                              f("CONF_IDTPITEM")->asString(), f("CONF_IDCONVERTE")->asString(),
                              f("CONF_IDDIGPRECO")->asString(), f("CONF_IDCLIEMAILOBR")->asString(),
                              f("CONF_IDRELESTOQUE")->asString(), f("CONF_IDIMGPRODUTO")->asString(),
                              f("CONF_OBSERVACAO")->asString(), f("CONF_IDDIGCOLECAO")->asString(), de, ate);
            r.EtapaFalha.clear();
        }
        // Without a release date, the server's date at midnight is used.
        const QDateTime liberacao =
            pLiberacao.Liberacao.isValid() ? pLiberacao.Liberacao : QDateTime(DataServidor(), QTime(0, 0));
        return etapa("a gravação dos produtos", GravaCfgProdutos(poProgresso)) &&
               etapa("a gravação dos dados adicionais dos produtos (itens)", GravaCfgPAITEN(poProgresso)) &&
               etapa("a gravação da ordem de proporções de produtos", GravaCfgOrdemProdutos(poProgresso)) &&
               etapa("a gravação dos clientes",
                     GravaCfgClientes(pLiberacao.RecarregaClientes, poProgresso, pLiberacao.PrazoMedio)) &&
               etapa("a gravação das datas da liberação",
                     GravaDtLiberacao(liberacao, pLiberacao.Validade, de, ate));
    };
    try {
        // The bar also pulses while the whole release is committed.
        r.Liberada = ExecutaUnidadeConfig(etapas, poProgresso);
        unidade::encerraLeituras(*this, r.Liberada);
    } catch (const EAbort&) {
        unidade::encerraLeituras(*this, false);
        // A part that has shown why it stopped (another user's change at the same time).
        r.Liberada = false;
    } catch (const Exception& e) {
        unidade::encerraLeituras(*this, false);
        r.Liberada = false;
        // A lost ERP connection gets its own message saying nothing was released. Other errors
        // show the conflict text or the exception message.
        if (unidade::erpPerdido(*this))
            r.Erro =
                QStringLiteral("A conexão com o ERP foi perdida durante a liberação. Nada foi liberado: a "
                               "base de configuração está como antes de \"Confirmar\". Verifique o "
                               "servidor do ERP e pressione \"Confirmar\" novamente.");
        else r.Erro = unidade::conflitoConcorrente(e) ? unidade::textoConflito() : e.message();
    }
    // A refusal, including one found under the lock, returns without a step name.
    if (!r.Recusa.isEmpty()) return r;
    // Success clears any leftover step. A failure with no step recorded, such as an exception from
    // a step, is reported as the generic "a liberação".
    if (r.Liberada) r.EtapaFalha.clear();
    else if (r.EtapaFalha.isEmpty()) r.EtapaFalha = QStringLiteral("a liberação");
    return r;
}

} // namespace vz

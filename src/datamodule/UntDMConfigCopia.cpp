// Configuration copy: a new header with the settings of the configuration chosen in the list, and
// its selections, prices, quotas, stock marks and delivery dates under the new code; prices copied
// as they are or rebuilt at the ERP's current prices. The release copies and the picture are not
// copied, and the copy is not released.
#include "UntDMConfig.h"

#include "UnidadeConfig.h"

namespace vz {

namespace {

// Columns that a copied representative never carries over: the copy was never downloaded.
bool colunaSincronizacao(const QString& nome)
{
    // The comparison ignores case, so a column the driver reports as "DtSincronizacao" also
    // matches and is cleared in the copy.
    return nome.compare(QLatin1String("DTSINCRONIZACAO"), Qt::CaseInsensitive) == 0 ||
           nome.compare(QLatin1String("HRSINCRONIZACAO"), Qt::CaseInsensitive) == 0;
}

// The price buffer's layout.
void criaBufferPreco(data::DataSet& b)
{
    using data::FieldType;
    // An open buffer is only emptied and keeps its layout. The field definitions are rebuilt only
    // when the buffer is closed, as FechaBuffer leaves it after each use.
    if (b.active()) {
        b.emptyDataSet();
        return;
    }
    b.fieldDefs().clear();
    const auto def = [&](const char* nome, FieldType tipo, int tamanho = 0) {
        data::FieldDef d;
        d.name = QLatin1String(nome);
        d.dataType = tipo;
        d.size = tamanho;
        b.fieldDefs().push_back(d);
    };
    // The field order is a contract: PreencheBufferPreco's appendRecord passes its ten values by
    // position in exactly this order.
    def("PREC_CONFIG", FieldType::ftInteger);
    def("PREC_PRODUTO", FieldType::ftString, 15);
    def("PREC_TABELA", FieldType::ftString, 5);
    def("PREC_FAIXA", FieldType::ftInteger);
    def("PREC_QTDMINIMA", FieldType::ftInteger);
    def("PREC_QTDMAXIMA", FieldType::ftInteger);
    def("PREC_PRECO", FieldType::ftFloat);
    def("PREC_FAIXA_TAM", FieldType::ftString, 4);
    def("PREC_PRECO_ORI", FieldType::ftFloat);
    def("PREC_GRUPO_COR", FieldType::ftString, 2);
    b.createDataSet();
}

// Closes the price buffer when it goes out of scope.
struct FechaBuffer {
    // The buffer is held by reference and must outlive the guard.
    data::DataSet& b;
    ~FechaBuffer()
    {
        // Close errors are swallowed because a destructor that throws while an exception is
        // already unwinding would end the program.
        try {
            b.close();
        } catch (...) {
        }
    }
};

// A buffer value: Null kept.
Value doCampo(data::DataSet& ds, const char* nome)
{
    // The field is dereferenced without a check, so the name must exist in the dataset. A Null
    // field stays an empty Value instead of becoming 0 or "".
    data::Field* f = ds.fieldByName(QLatin1String(nome));
    return f->isNull() ? Value() : f->value();
}

Value inteiro(data::DataSet& ds, const char* nome)
{
    data::Field* f = ds.fieldByName(QLatin1String(nome));
    // Integer columns are bound as 64-bit values whatever width the driver reports, and Null stays
    // Null.
    return f->isNull() ? Value() : Value(f->asLargeInt());
}

} // namespace

// Builds the insert from the query's own columns in order. For fields A and B it gives "Insert
// into T (A,B) values (:A,:B)". Column names pass through NomeSQL, but parameter names use the raw
// field names, which is how InsereLinhasCopia finds them with paramByName.
QString TDMConfig::MontaInsertCampos(const QString& pTabela, TVZQuery& pQuery)
{
    const int n = pQuery.fieldCount();
    QStringList l;
    l << QStringLiteral("Insert into ") + NomeSQL(pTabela) + QStringLiteral(" (");
    for (int i = 0; i < n; ++i)
        l << NomeSQL(pQuery.field(i)->fieldName(), QStringLiteral("coluna")) +
                 (i < n - 1 ? QStringLiteral(",") : QString());
    l << QStringLiteral(") values (");
    for (int i = 0; i < n; ++i)
        l << QStringLiteral(":") + pQuery.field(i)->fieldName() +
                 (i < n - 1 ? QStringLiteral(",") : QStringLiteral(")"));
    return MontaString(l);
}

// Prepares one insert for the whole call and executes it once per source row. The cursor is
// rewound to the first row, so earlier reads of pQuery do not limit what is copied. Every column
// is copied except the key, which is replaced by pDestino, and the synchronisation columns, which
// are cleared.
void TDMConfig::InsereLinhasCopia(TVZQuery& pQuery, const QString& pTabela, const QString& pCampoChave,
                                  int pDestino)
{
    TVZQuery insere;
    insere.setDatabase(pQuery.Database());
    insere.sql().add(MontaInsertCampos(pTabela, pQuery));
    const int n = pQuery.fieldCount();
    for (pQuery.first(); !pQuery.eof(); pQuery.next()) {
        for (int i = 0; i < n; ++i) {
            data::Field* f = pQuery.field(i);
            sql::Param& p = insere.paramByName(f->fieldName());
            // The key column holds the source configuration's code. Matching ignores case, and the
            // new code is written there so the copied rows belong to the copy.
            if (f->fieldName().compare(pCampoChave, Qt::CaseInsensitive) == 0) {
                p.setAsInteger(pDestino);
            } else if (colunaSincronizacao(f->fieldName())) {
                // The type is set before clearing so the parameter is a typed Null that matches
                // the column.
                p.setDataType(f->dataType());
                p.clear();
            } else {
                p.setDataType(f->dataType());
                p.setValue(f->isNull() ? Value() : f->value());
            }
        }
        insere.ExecSQL();
    }
}

void TDMConfig::PreencheBufferPreco(TVZQuery& oQuery, int iConfig)
{
    // The buffer is first created or emptied, and its index is cleared while filling.
    criaBufferPreco(CDSCfgPreco);
    CDSCfgPreco.setIndexFieldNames(QString());
    for (oQuery.first(); !oQuery.eof(); oQuery.next()) {
        const QString produto = oQuery.fieldByName(QStringLiteral("PREC_PRODUTO"))->asString();
        const QString tabela = oQuery.fieldByName(QStringLiteral("PREC_TABELA"))->asString();
        const QString faixaTam = oQuery.fieldByName(QStringLiteral("PREC_FAIXA_TAM"))->asString();
        // Prices are not taken from the source rows. Each row is repriced from the ERP by product,
        // table and size band, and this lookup may throw to the caller.
        const double preco = SelectVZQPreco(produto, tabela, faixaTam);
        // The ERP price fills both PREC_PRECO and PREC_PRECO_ORI, so the copy starts with no
        // difference between current and original price. The configuration is set to iConfig.
        CDSCfgPreco.appendRecord({Value(qint64(iConfig)), doCampo(oQuery, "PREC_PRODUTO"),
                                  doCampo(oQuery, "PREC_TABELA"), inteiro(oQuery, "PREC_FAIXA"),
                                  inteiro(oQuery, "PREC_QTDMINIMA"), inteiro(oQuery, "PREC_QTDMAXIMA"),
                                  Value(preco), doCampo(oQuery, "PREC_FAIXA_TAM"), Value(preco),
                                  doCampo(oQuery, "PREC_GRUPO_COR")});
    }
}

void TDMConfig::InsereBufferPreco()
{
    // The parameter names differ from the column names. kParametros maps each parameter to its
    // buffer field and type.
    TVZQuery q;
    q.setDatabase(&VZDtConfig);
    for (const char* l :
         {"INSERT INTO TABPRE_PRODUTO (",
          "PREC_CONFIG, PREC_PRODUTO, PREC_TABELA, PREC_FAIXA_TAM, PREC_FAIXA, ",
          "PREC_QTDMINIMA, PREC_QTDMAXIMA, PREC_PRECO, PREC_PRECO_ORI, PREC_GRUPO_COR) VALUES (",
          ":CODIGO, :PRODUTO, :TABELA, :FAIXA_TAM, :FAIXA, :QTDMINIMA,",
          ":QTDMAXIMA, :PRECO, :PRECO_ORI, :PREC_GRUPO_COR)"})
        q.sql().add(QLatin1String(l));
    // Rows are bound in table-then-product order, which is the order the array insert sends them.
    CDSCfgPreco.setIndexFieldNames(QStringLiteral("PREC_TABELA;PREC_PRODUTO"));
    const int linhas = CDSCfgPreco.recordCount();
    struct Parametro {
        const char* nome;
        const char* campo;
        data::FieldType tipo;
    };
    using data::FieldType;
    static const Parametro kParametros[] = {
        {"CODIGO", "PREC_CONFIG", FieldType::ftInteger},
        {"PRODUTO", "PREC_PRODUTO", FieldType::ftString},
        {"TABELA", "PREC_TABELA", FieldType::ftString},
        {"FAIXA_TAM", "PREC_FAIXA_TAM", FieldType::ftString},
        {"FAIXA", "PREC_FAIXA", FieldType::ftInteger},
        {"QTDMINIMA", "PREC_QTDMINIMA", FieldType::ftInteger},
        {"QTDMAXIMA", "PREC_QTDMAXIMA", FieldType::ftInteger},
        {"PRECO", "PREC_PRECO", FieldType::ftFloat},
        {"PRECO_ORI", "PREC_PRECO_ORI", FieldType::ftFloat},
        {"PREC_GRUPO_COR", "PREC_GRUPO_COR", FieldType::ftString},
    };
    for (const Parametro& p : kParametros) {
        sql::Param& par = q.paramByName(QLatin1String(p.nome));
        par.setDataType(p.tipo);
        // Each parameter is sized to the row count before values are placed at positions 0 to
        // linhas−1 by the loop below.
        par.setArraySize(linhas);
    }
    int n = 0;
    // n is the row's position in every parameter array.
    for (CDSCfgPreco.first(); !CDSCfgPreco.eof(); CDSCfgPreco.next(), ++n)
        for (const Parametro& p : kParametros)
            q.paramByName(QLatin1String(p.nome)).setValueAt(n, doCampo(CDSCfgPreco, p.campo));
    // With no rows the statement is not executed, so an empty buffer inserts nothing.
    if (linhas > 0) q.ExecSQL(linhas);
}

bool TDMConfig::GravaPrecoCfg(TVZQuery& oQuery, int iConfig)
{
    // The guard closes the buffer on return and on throw alike.
    const FechaBuffer fecha{CDSCfgPreco};
    // The ERP price lookups raise to the caller; the insert is one unit of work.
    PreencheBufferPreco(oQuery, iConfig);
    // Only the insert runs inside the unit of work, and its result is the method's result.
    return unidade::grava(*this, [&] { InsereBufferPreco(); });
}

bool TDMConfig::CopiaConfiguracao(bool bDuplicaPrecoCarga)
{
    // The header's settings are read from the chosen row of VZQConfigs.
    const auto campo = [&](const char* nome) { return VZQConfigs.fieldByName(QLatin1String(nome)); };
    const auto dataHora = [&](const char* nome) {
        data::Field* f = campo(nome);
        // A Null date becomes an invalid QDateTime, so an empty date stays empty in the copy
        // instead of becoming a real date.
        return f->isNull() ? QDateTime() : f->asDateTime();
    };
    const int origem = int(campo("CONF_CODIGO")->asLargeInt());
    const QDateTime dtValidade = dataHora("CONF_DTVALIDADE");
    const double vlrMinimo = campo("CONF_VLRMINIMO")->asFloat();
    const double vlrMinimoPed = campo("CONF_VLRMINIMOPED")->asFloat();
    const double qtdeMaxItem = campo("CONF_QTDEMAXITEM")->asFloat();
    const QString bloqueia = campo("CONF_IDBLOQPEDDTSUP")->asString();
    const int refer = int(campo("CONF_NRREFER")->asLargeInt());
    const QString tpItem = campo("CONF_IDTPITEM")->asString();
    const QString idConverte = campo("CONF_IDCONVERTE")->asString();
    const QString idDigPreco = campo("CONF_IDDIGPRECO")->asString();
    const QString idCliEmailObr = campo("CONF_IDCLIEMAILOBR")->asString();
    const QString idRelEstoque = campo("CONF_IDRELESTOQUE")->asString();
    const QString idImgProduto = campo("CONF_IDIMGPRODUTO")->asString();
    const QString observacao = campo("CONF_OBSERVACAO")->asString();
    const QString idDigColecao = campo("CONF_IDDIGCOLECAO")->asString();
    const QDateTime dtDeEntrega = dataHora("CONF_DTDEENTREGA");
    const QDateTime dtAteEntrega = dataHora("CONF_DTATEENTREGA");
    const QString empresa = campo("CONF_EMPPAT")->asString();
    const QString descricao = campo("CONF_DESCRICAO")->asString();

    // The copy always inserts a new header, whatever header the screen held.
    SelectVZQCadConfig(-9);
    // If the header cannot be saved, nothing else is copied and false is returned.
    if (!GravaConfiguracao(descricao, dtValidade, vlrMinimo, vlrMinimoPed, qtdeMaxItem, empresa, bloqueia,
                           refer, tpItem, idConverte, idDigPreco, idCliEmailObr, idRelEstoque, idImgProduto,
                           observacao, idDigColecao, dtDeEntrega, dtAteEntrega))
        return false;
    // After the save, VZQCadConfig holds the new header, and its code becomes the key of every
    // copied row.
    const int destino = int(VZQCadConfig.fieldByName(QStringLiteral("CONF_CODIGO"))->asLargeInt());

    // The tables are written in one unit of work with the header: a copy that fails takes its
    // header away again, so no half-copied configuration is left in the list.
    TVZTransactionGuard unidade(VZTransactionConfig);
    // GravaConfiguracao stored the header before this unit began, so rolling back alone would
    // leave it. EliminaConfig removes it, and reselecting −9 clears the screen's header.
    const auto descarta = [&] {
        unidade.Rollback();
        EliminaConfig(destino);
        SelectVZQCadConfig(-9);
    };
    struct Tabela {
        // The opener is null for the two tables whose select methods have another signature (the
        // price select takes an extra string, the delivery select returns nothing); the loop calls
        // those by name.
        bool (TDMConfig::*abre)(int);
        TVZQuery TDMConfig::*consulta;
        const char* tabela;
        const char* chave;
    };
    // Tables are copied in this order, each from the source configuration's rows.
    static const Tabela kTabelas[] = {
        {&TDMConfig::SelectVZQCfgRepres, &TDMConfig::VZQCfgRepres, "CONFIG_REPRES", "CONF_CODIGO"},
        {&TDMConfig::SelectVZQCfgColecao, &TDMConfig::VZQCfgColecao, "COLECAO", "COL_CONFIG"},
        {&TDMConfig::SelectVZQCfgCondicao, &TDMConfig::VZQCfgCondicao, "CONDICAO", "COND_CONF"},
        {&TDMConfig::SelectVZQCfgTabPreco, &TDMConfig::VZQCfgTabPreco, "TABPRECO", "TABP_CONFIG"},
        {nullptr, &TDMConfig::VZQCfgPreco, "TABPRE_PRODUTO", "PREC_CONFIG"},
        {&TDMConfig::SelectVZQCfgPrazos, &TDMConfig::VZQCfgPrazos, "TABPRZ", "TABP_CONFIG"},
        {&TDMConfig::SelectVZQCfgCotas, &TDMConfig::VZQCfgCotas, "COTAS", "COTAS_CONFIG"},
        {&TDMConfig::SelectVZQCfgItensEsgotados, &TDMConfig::VZQCfgItensEsgotados, "CONFIG_ITENS_ESGOTADOS",
         "CIE_CONFIG"},
        {&TDMConfig::SelectVZQCfgItensBloqEst, &TDMConfig::VZQCfgItensBloqEst, "CONFIG_ITENS_BLOQ_EST",
         "CIB_CONFIG"},
        {nullptr, &TDMConfig::VZQEntregaProd, "ENTREGA_PROD", "ENPR_CONFIG"},
    };
    try {
        for (const Tabela& t : kTabelas) {
            TVZQuery& q = this->*t.consulta;
            const QString tabela = QLatin1String(t.tabela);
            if (t.abre) (this->*t.abre)(origem);
            else if (&q == &VZQEntregaProd) SelectVZQEntregaProd(origem);
            else SelectVZQCfgPreco(origem, QString());
            // Unless prices are to be duplicated as loaded, the price rows go through the buffer
            // and are rebuilt at the ERP's current prices. Otherwise they are copied as they are
            // like the other tables.
            if (&q == &VZQCfgPreco && !bDuplicaPrecoCarga) {
                const FechaBuffer fecha{CDSCfgPreco};
                PreencheBufferPreco(q, destino);
                try {
                    InsereBufferPreco();
                } catch (const EAbort&) {
                    // An abort is passed on to the outer handler, which discards the copy and
                    // rethrows it without a message.
                    throw;
                } catch (const Exception& e) {
                    descarta();
                    DMUI().ShowMessage(e.message());
                    // Any other price failure discards the copy, shows its message and returns
                    // false.
                    return false;
                }
                // The buffer path has already inserted the rows, so the generic copy is skipped
                // for this table.
                continue;
            }
            InsereLinhasCopia(q, tabela, QLatin1String(t.chave), destino);
        }
    } catch (...) {
        // Any failure in the other tables discards the copy and reaches the caller unchanged.
        descarta();
        throw;
    }
    try {
        unidade.Commit();
    } catch (const Exception& e) {
        // A failed commit also discards the header, so the list never shows a configuration
        // without its tables.
        descarta();
        DMUI().ShowMessage(e.message());
        return false;
    }
    return true;
}

} // namespace vz

#include "UntCondicao.h"

#include "app/FormRegistry.h"
#include "datamodule/UntDMConfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>

namespace vz::app {

TFmCondicao::TFmCondicao(QWidget* parent) : TFmPadraoGrid(parent)
{
    setName(QStringLiteral("FmCondicao"));
    setCaption(QStringLiteral("FmCondicao"));
    CriaSelecao(CDSCondicao, QStringLiteral("CDSCondicao"));
    using data::FieldType;
    CDSCondicao.addFieldDef(QStringLiteral("CODCOND"), FieldType::ftInteger).displayLabel =
        QStringLiteral("Código");
    CDSCondicao.addFieldDef(QStringLiteral("DESCRICAO"), FieldType::ftString, 50).displayLabel =
        QStringLiteral("Condição de Pagamento");
    data::FieldDef& taxa = CDSCondicao.addFieldDef(QStringLiteral("TAXA"), FieldType::ftFloat);
    taxa.displayLabel = QStringLiteral("Juros (%)");
    taxa.displayFormat = QStringLiteral("##0.00");
    for (const char* n : {"NRPAR", "DIAVE", "NRDIA", "ENTRADA"})
        CDSCondicao.addFieldDef(QLatin1String(n), FieldType::ftInteger);
    CDSCondicao.addFieldDef(QStringLiteral("DESCMAX"), FieldType::ftFloat);
    CDSCondicao.addFieldDef(QStringLiteral("PRAZOINI"), FieldType::ftInteger);
    CDSCondicao.addFieldDef(QStringLiteral("TABELA"), FieldType::ftString, 5);
    ColunaSelecao();
    DBGPadrao->AddColumn(QStringLiteral("CODCOND"), QStringLiteral("Código"))->setReadOnly(true);
    TVZColumn* d = DBGPadrao->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Condição de Pagamento"));
    d->setReadOnly(true);
    d->setWidth(380);
    DBGPadrao->AddColumn(QStringLiteral("TAXA"), QStringLiteral("Juros (%)"))->setWidth(90);
    DBGPadrao->setDataSet(&CDSCondicao);
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TFmCondicao::FormShow(QObject*)
{
    TDMConfig& dm = *DMConfig;
    DBGPadrao->setReadOnly(Visualizando());
    if (Visualizando()) {
        Habilita(DBEDDESCRICAO, false);
        Habilita(DBLCBNomeEmpresa, false);
        Habilita(DBRGTipoItem, false);
    } else if (Alterando()) {
        DesabilitaCabecalho();
    }
    dm.SelectVZQCondicao();
    const Value codigo = CodigoConfig();
    if (!codigo.isNull()) dm.SelectVZQCfgCondicao(int(codigo.toInt64()));
    CarregaCondicoes();
}

void TFmCondicao::CarregaCondicoes()
{
    if (CDSCondicao.active()) return; // the user's ticks and rates stay
    TDMConfig& dm = *DMConfig;
    if (!dm.VZQCfgCondicao.active()) {
        const Value codigo = CodigoConfig();
        if (!codigo.isNull()) dm.SelectVZQCfgCondicao(int(codigo.toInt64()));
    }
    QHash<qint64, Value> salvas; // saved interest rate by condition
    if (dm.VZQCfgCondicao.active()) {
        data::Field* c = dm.VZQCfgCondicao.fieldByName(QStringLiteral("COND_CODCOND"));
        data::Field* t = dm.VZQCfgCondicao.fieldByName(QStringLiteral("COND_TAXA"));
        for (dm.VZQCfgCondicao.first(); !dm.VZQCfgCondicao.eof(); dm.VZQCfgCondicao.next())
            salvas.insert(c->asLargeInt(), t->isNull() ? Value(0.0) : Value(t->asFloat()));
    }
    TVZQuery& cand = dm.VZQCondicao;
    CDSCondicao.iniciaCarga(std::size_t(cand.recordCount()));
    auto v = [&](const char* n) {
        data::Field* f = cand.fieldByName(QLatin1String(n));
        return f->value();
    };
    for (cand.first(); !cand.eof(); cand.next()) {
        const qint64 cod = cand.fieldByName(QStringLiteral("CODCOND"))->asLargeInt();
        const bool salva = salvas.contains(cod);
        const Value taxaErp = v("TAXA");
        CDSCondicao.carrega(
            {Value(salva ? QStringLiteral("S") : QStringLiteral("N")), Value(cod), v("DESCRICAO"),
             salva ? salvas.value(cod) : (taxaErp.isNull() ? Value() : Value(taxaErp.toDouble())), v("NRPAR"),
             v("DIAVE"), v("NRDIA"), v("ENTRADA"),
             v("DESCMAX").isNull() ? Value() : Value(v("DESCMAX").toDouble()), v("PRAZOINI"), v("TABELA")});
    }
    CDSCondicao.setIndexFieldNames(QStringLiteral("CODCOND"));
    CDSCondicao.concluiCarga();
}

bool TFmCondicao::ValidatePage()
{
    if (!ValidateStep(CDSCondicao, QStringLiteral("a Condição de Pagamento"))) return false;
    return Visualizando() || DM().GravaCfgCondicao(CDSCondicao);
}

void RegisterUntCondicao()
{
    RegisterFormClass<TFmCondicao>(QStringLiteral("TFmCondicao"));
}

} // namespace vz::app

#include "UntColecao.h"

#include "app/FormRegistry.h"
#include "datamodule/UntDMConfig.h"

#include <QGroupBox>
#include <QSet>

namespace vz::app {

TFmColecao::TFmColecao(QWidget* parent) : TFmPadraoGrid(parent)
{
    setName(QStringLiteral("FmColecao"));
    setCaption(QStringLiteral("FmColecao"));
    CriaSelecao(CDSColecao, QStringLiteral("CDSColecao"));
    CDSColecao.addFieldDef(QStringLiteral("CODIGO"), data::FieldType::ftString, 4);
    CDSColecao.addFieldDef(QStringLiteral("DESCRICAO"), data::FieldType::ftString, 50);
    ColunaSelecao();
    DBGPadrao->AddColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"))->setReadOnly(true);
    TVZColumn* d = DBGPadrao->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));
    d->setReadOnly(true);
    d->setWidth(380);
    DBGPadrao->setDataSet(&CDSColecao);
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TFmColecao::FormShow(QObject*)
{
    TDMConfig& dm = *DMConfig;
    TFmPadrao::FormShow(this);
    DBGPadrao->setReadOnly(Visualizando());
    if (Visualizando()) Habilita(DBRGTipoItem, false);
    else if (Alterando()) DesabilitaCabecalho();
    dm.SelectVZQColecao();
    const Value codigo = CodigoConfig();
    if (!codigo.isNull()) dm.SelectVZQCfgColecao(int(codigo.toInt64()));
    CarregaColecoes();
}

void TFmColecao::CarregaColecoes()
{
    if (CDSColecao.active()) return;
    TDMConfig& dm = *DMConfig;
    if (!dm.VZQCfgColecao.active()) {
        const Value codigo = CodigoConfig();
        if (!codigo.isNull()) dm.SelectVZQCfgColecao(int(codigo.toInt64()));
    }
    QSet<QString> salvos;
    if (dm.VZQCfgColecao.active()) {
        data::Field* f = dm.VZQCfgColecao.fieldByName(QStringLiteral("COL_COLECAO"));
        for (dm.VZQCfgColecao.first(); !dm.VZQCfgColecao.eof(); dm.VZQCfgColecao.next())
            salvos.insert(f->asString());
    }
    TVZQuery& cand = dm.VZQColecao;
    CDSColecao.iniciaCarga(std::size_t(cand.recordCount()));
    data::Field* cod = cand.fieldByName(QStringLiteral("CODIGO"));
    data::Field* desc = cand.fieldByName(QStringLiteral("DESCRICAO"));
    for (cand.first(); !cand.eof(); cand.next())
        CDSColecao.carrega(
            {Value(salvos.contains(cod->asString()) ? QStringLiteral("S") : QStringLiteral("N")),
             Value(cod->asString()), Value(desc->asString())});
    CDSColecao.setIndexFieldNames(QStringLiteral("CODIGO"));
    CDSColecao.concluiCarga();
}

bool TFmColecao::ValidatePage()
{
    if (!ValidateStep(CDSColecao, QStringLiteral("a Coleção"))) return false;
    return Visualizando() || DM().GravaCfgColecao(CDSColecao);
}

void RegisterUntColecao()
{
    RegisterFormClass<TFmColecao>(QStringLiteral("TFmColecao"));
}

} // namespace vz::app

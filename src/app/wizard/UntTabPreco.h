#pragma once
// Step 5 of the configuration wizard: the price tables (ERP price regions) of the configuration and
// the price of each product per size band, colour group and quantity band; the band editor opens
// from here.
#include "MemCarga.h"
#include "UntPadrao.h"

#include <QHash>
#include <QSet>

#include <vector>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vz::app {

class TFmTabPreco : public TFmPadrao {
    Q_OBJECT
public:
    explicit TFmTabPreco(QWidget* parent = nullptr);
    ~TFmTabPreco() override;

    QLineEdit* edtTabPrecoPesquisa = nullptr;
    TVZDBGrid* DBGTabelas = nullptr;
    QPushButton* btnFaixa = nullptr;
    TVZDBGrid* DBGTabPrecos = nullptr;
    TVZDBGrid* DBGVlrQtd = nullptr;
    data::MemTable CDSTABELAS; // name "CDSTabelas"
    TMemCarga CDSTABPRODUTOS;
    TMemCarga CDSValores;

    void FormShow(QObject* Sender);
    void VerificaFaixaPadrao();
    void CarregaTabelas();
    void CarregaTabela(const QString& R);
    void FiltraValores();
    void CDSTABELASAfterScroll();
    void CDSTABELAS_IdSelChange();
    void edtTabPrecoPesquisaChange();
    void btnFaixaClick();

    // The search text cleared (every table in the list again), then GravaTabelas.
    bool ValidatePage() override;
    // The check and save of a price step on "Avançar": a table ticked (IdSel), the last quantity
    // band reaching 999999, then the ticked tables and their values saved.
    static bool GravaTabelas(TFmPadrao& passo, data::DataSet& tabelas, data::DataSet& valores);
    // The band check on the values dataset of the price step; the message's title is `titulo`.
    static bool CheckPriceBands(data::DataSet& pValores, const QString& titulo, QWidget* parent = nullptr);

    // Tables whose products and values are rows now.
    QSet<QString> TabelasCarregadas() const { return FCarregadas; }
    bool bAtualizaFaixas = false;

private:
    // The builders of the constructor: datasets, the three group boxes, the handlers.
    void CriaDataSets();
    QWidget* CriaGrupoTabelas();
    QWidget* CriaGrupoProdutos();
    QWidget* CriaGrupoValores();
    void LigaEventos();
    // The columns of the products and values as wide as the widest text they show, of every
    // loaded product and table, and at least as wide as they were designed.
    void AjustaColunas();

    struct Preco {
        double preco = 0;
        double precoOri = 0;
    };
    struct Faixa {
        int nr, minima, maxima;
    };
    QList<Faixa> LeFaixas();
    // Price and unconverted price: the table's own saved price of the combination when there is
    // one, else the ERP base converted by the weight when the configuration converts.
    Preco PrecoDe(const QString& tabela, const QString& codigo, const QString& faixaTam, int faixa,
                  const QString& grupoCor, double base, double peso) const;
    void RemoveTabela(const QString& R);
    void FiltraTabela(const QString& R);
    bool Converte() const;

    bool bCarregando = false;
    bool bTicando = false;
    QSet<QString> FCarregadas;
    // Saved prices of each table, read when the table was loaded: a rebuild gives every table its
    // own saved prices back.
    QHash<QString, QHash<QString, Preco>> FSalvos;
    // The prices shown before a band change, by table (only while the values are rebuilt).
    QHash<QString, QHash<QString, Preco>> FMostrados;
    void GuardaMostrados();
    // The ERP price rows of each loaded table: a band change rebuilds every combination of them.
    struct LinhaERP {
        Value codigo, faixaTam, dsFaixaTam, grupoCor, dsGrupoCor;
        double base = 0;
        double peso = 1;
    };
    QHash<QString, std::vector<LinhaERP>> FLinhas;
    void GeraValores(const QString& R, const QList<Faixa>& faixas);
    QString FPesquisa;
    QHash<QString, QString> FDescFaixaTam, FDescGrupoCor;
};

void RegisterUntTabPreco();

} // namespace vz::app

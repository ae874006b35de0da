#pragma once
// Step 7 of the configuration wizard: a quota per representative chosen on step 2 and product of
// the configuration.
#include "MemCarga.h"
#include "UntPadrao.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace vz::app {

class TFmCotas : public TFmPadrao {
    Q_OBJECT
public:
    explicit TFmCotas(QWidget* parent = nullptr);
    ~TFmCotas() override;

    TVZDBGrid* DBGrid1 = nullptr;      // the representatives ticked on step 2
    TVZDBGrid* DBGTabPrecos = nullptr; // the products with the quota of the representative shown
    data::MemTable CDSRepres;
    TMemCarga CDSTABPRODUTOS;

    void FormShow(QObject* Sender);
    // The quotas saved (nothing is checked).
    bool ValidatePage() override;
    void CDSRepresAfterScroll();
    void CarregaCotas();
    void FiltraRepresentante();
    // The saved quota of the representative for the product; 0 when none.
    double BuscaCotaConfig(const QString& codRep, const QString& produto) const;

    // Rows the step stands for: one per representative and product (those of a representative not
    // shown yet are made when it is first shown).
    int LinhasPrevistas() const;

private:
    struct Produto {
        Value codigo, descricao, colecao;
    };
    void CompletaRepresentante(const QString& codRep);

    bool bCarregando = false;
    QHash<QString, double> FCotas; // saved quotas by representative and product
    std::vector<Produto> FProdutos;
    QHash<QString, int> FIndiceProduto;
    QSet<QString> FCompletos; // representatives whose every product is a row
};

void RegisterUntCotas();

} // namespace vz::app

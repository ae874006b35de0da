#pragma once
// Step 7 of the configuration wizard: a quota per representative chosen on step 2 and product of
// the configuration.
#include "MemCarga.h"
#include "UntPadrao.h"

#include <QHash>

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
    void CDSRepresAfterScroll();
    void CarregaCotas();
    void FiltraRepresentante();
    // The saved quota of the representative for the product; 0 when none.
    double BuscaCotaConfig(const QString& codRep, const QString& produto) const;

private:
    bool bCarregando = false;
    QHash<QString, double> FCotas; // saved quotas by representative and product
};

void RegisterUntCotas();

} // namespace vz::app

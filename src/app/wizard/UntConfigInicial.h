#pragma once
// Step 1 of the configuration wizard: every configuration of the configuration database, the
// operation chosen for the selected one, and two maintenance actions of the list's pop-up menu
// that bring data from the ERP straight into the configuration: "Atualizar Clientes" (clients and
// contacts of its representatives) and "Atualizar Preços" (prices and product descriptions).
#include "UntPasso.h"
#include "components/grid/VZDBGrid.h"
#include "platform/data/Value.h"

#include <QString>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QMenu;

namespace vz::app {

class TFmConfigInicial : public TFmPasso {
    Q_OBJECT
public:
    explicit TFmConfigInicial(QWidget* parent = nullptr);
    ~TFmConfigInicial() override;

    QGroupBox* gbConfigs = nullptr; // "Configurações Geradas"
    TVZDBGrid* VZDBGrid1 = nullptr;
    QGroupBox* gbOpcoes = nullptr;
    QButtonGroup* rgOpcoesConfig = nullptr; // item index = TCfgOperacao
    QMenu* PMenu = nullptr;

    // ---- handlers ---------------------------------------------------------------------------------
    void FormShow(QObject* Sender);
    void FormDestroy();
    void rgOpcoesConfigClick();
    void AtualizarClientes1Click() { RefreshClients(); }
    void AtualizarPreos1Click() { RefreshPrices(); }

    // The radio group's chosen item (0 to 4) and its change (runs the click handler).
    int ItemIndex() const;
    void setItemIndex(int i);

    // The chosen item becomes the operation; a change of a synchronised configuration is refused.
    bool ValidatePage() override;
    // CONF_CODIGO of the row selected in the list; -9 when there is none.
    static int CodigoSelecionado();

    // ---- the two actions: each one unit of work on the configuration database ---------------------
    void RefreshClients();
    void RefreshPrices();

    // ---- helpers ----------------------------------------------------------------------------------
    static QString PadZeros(qint64 valor, int largura);
    // The configuration's codes, each in single quotes, joined by "," (empty text when none).
    static QString ListCollections(int codigo);
    static QString ListRepresentatives(int codigo);
    static QString ListPriceTables(int codigo);
    // The same codes as values, in the order the database returns them.
    static QStringList CollectionCodes(int codigo);
    static QStringList RepresentativeCodes(int codigo);
    static QStringList PriceTableCodes(int codigo);
    static bool ClientExists(const QString& codRep, const QString& cnpj);
    static QString ClientStatus(const QString& ativo, const QString& bloqueio);
    // The price times the weight when the selected configuration converts by weight.
    double ConvertPrice(double peso, double preco) const;

private:
    Value CampoSelecionado(const char* campo) const;
};

void RegisterUntConfigInicial();

} // namespace vz::app

#pragma once
// TPesquisa: the speed button beside an edit that opens the search form (TfrmCpoBusca) for it.
// The owning screen says what to search (its own statement in BuscaSQL or the key of an ERP
// search definition in BuscaTabela) and on which database, and reads the chosen values with
// RetornoPesquisa inside OnFechaPesquisa.
#include "dbaccess/VZDatabase.h"
#include "dbaccess/VZTable.h"
#include "platform/data/Value.h"

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

#include <functional>

namespace vz {

class TfrmCpoBusca;

class TPesquisa : public QToolButton {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TPesquisa(QWidget* parent = nullptr);
    ~TPesquisa() override;

    // ---- properties -------------------------------------------------------------------------------
    TVZDatabase* BaseDados() const { return vBase; }
    void setBaseDados(TVZDatabase* v) { vBase = v; }
    TVZDatabase* Conexao() const { return vConexao; }
    void setConexao(TVZDatabase* v) { vConexao = v; }
    TVZTable* BuscaTable() const { return vTable; }
    void setBuscaTable(TVZTable* v) { vTable = v; }
    TVZTable* TabelaEmpresa() const { return vTabEmp; }
    void setTabelaEmpresa(TVZTable* v) { vTabEmp = v; }
    QString BuscaTabela() const { return vTabela; }
    void setBuscaTabela(const QString& v) { vTabela = v; }
    QString BuscaCampo() const { return vCampo; }
    void setBuscaCampo(const QString& v) { vCampo = v; }
    // Setting copies the lines given.
    QStringList BuscaSQL() const { return vSQLList; }
    void setBuscaSQL(const QStringList& v) { vSQLList = v; }
    QStringList Filtro() const { return vCampoList; }
    void setFiltro(const QStringList& v) { vCampoList = v; }
    int LarguraTela() const { return vWidth; }
    void setLarguraTela(int v) { vWidth = v; }
    // 0: "Iniciando" (prefix), 1: "Contendo" (substring).
    int BuscaTipo() const { return vIndex; }
    void setBuscaTipo(int v) { vIndex = v; }
    QString FormCadastro() const { return vFormCad; }
    void setFormCadastro(const QString& v) { vFormCad = v; }
    QString BplCadastro() const { return vBplCad; }
    void setBplCadastro(const QString& v) { vBplCad = v; }
    bool MultiSelecao() const { return vMultiSel; }
    void setMultiSelecao(bool v) { vMultiSel = v; }
    // Fields the search form shows masked (passwords), in its grid and in the grid's exports.
    QStringList CamposMascarados() const { return vMascarados; }
    void setCamposMascarados(const QStringList& v) { vMascarados = v; }
    // Raised by the search form on confirmation (Sender: this button), before it closes.
    TNotifyEvent OnFechaPesquisa;

    // ---- operations ---------------------------------------------------------------------------------
    // Opens the search form modally; returns when it has closed (a click runs this, then the
    // button's own click signal).
    void AbrePesquisa();
    // The chosen value of field Campo (multi-selection: the ticked values, A','B). Meaningful
    // inside OnFechaPesquisa; otherwise "Chave não encontrada na pesquisa!" and an empty text.
    Value RetornoPesquisa(const QString& Campo);
    // Company suffix of the search: empty without TabelaEmpresa; else the last four characters of
    // the catalogue entry for BuscaTabela, or the company row's EMP_PAT.
    QString CompanySuffix();

    // The button's picture: a magnifier of the given size.
    static QIcon Lupa(int tamanho);

    // The search form created last by any button (null once it has been freed).
    static TfrmCpoBusca* SearchForm();
    // Runs the form instead of its modal loop when set (tests drive the form off-screen and
    // close it before returning).
    static std::function<void(TfrmCpoBusca& form)> ModalRunner;

private:
    TVZDatabase* vBase = nullptr;
    TVZDatabase* vConexao = nullptr;
    TVZTable* vTable = nullptr;
    TVZTable* vTabEmp = nullptr;
    QString vTabela;
    QString vCampo;
    QStringList vSQLList;
    QStringList vCampoList;
    int vWidth = 0;
    int vIndex = 0;
    QString vFormCad;
    QString vBplCad;
    bool vMultiSel = false;
    QStringList vMascarados;
};

} // namespace vz

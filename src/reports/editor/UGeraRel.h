#pragma once
// TFmGeraRel ("Gerador de Telas"): the report definition editor. Lists the definitions of the
// configuration database, loads one (RELATORIO, its REL_PARAM and REL_PARAM_OP rows), saves the
// definition and, apart, its parameters with their options, derives the parameters from the SQL
// ("Buscar"), runs the stored definition ("Testar"), deletes it and opens the report designer.
#include "datamodule/UntDMConfig.h"
#include "dbaccess/VZQuery.h"
#include "platform/data/MemTable.h"
#include "platform/report/core/PrReport.h"
#include "platform/ui/Form.h"

#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vz {

class TVZColumn;
class TVZDBGrid;

class TFmGeraRel : public ui::TForm {
    Q_OBJECT
public:
    explicit TFmGeraRel(QWidget* parent = nullptr);
    ~TFmGeraRel() override;

    static constexpr const char* Titulo = "Gerador de Telas";

    // ---- what the application provides --------------------------------------------------------
    // Opens a screen by class name with a report code (the screen opener's Carrega_Form).
    static std::function<void(const QString& classe, const QString& codigo)> AbreTela;
    // Opens the report kit's designer, not modal, on the template `layout` of the layout folder
    // (an empty one when none), with `report` (its data sets serve the designer's preview), owned
    // by `dono`. Unset: a message says it is not available.
    static std::function<void(report::TprReport& report, const QString& layout, ui::TForm* dono)>
        AbreDesigner;

    // ---- components ---------------------------------------------------------------------------
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabAcesso = nullptr;
    QWidget* TabManutencao = nullptr;
    QLineEdit* EdtCCodigo = nullptr;
    QLineEdit* EdtCNome = nullptr;
    QPushButton* BitBtn5 = nullptr; // "Consultar"
    QPushButton* BitBtn7 = nullptr; // "Fechar"
    TVZDBGrid* VZDBGrid1 = nullptr;
    QLineEdit* EdtCodigo = nullptr;
    QLineEdit* EdtNome = nullptr;
    QLineEdit* EdtDescricao = nullptr;
    QLineEdit* EdtLayout = nullptr;
    QCheckBox* cbAtivo = nullptr;
    QTabWidget* PageControl2 = nullptr; // "SQL", "Campos"
    QTabWidget* PageControl3 = nullptr; // "Principal", "Auxiliar"
    QPlainTextEdit* MMSelect = nullptr;
    QPlainTextEdit* MMSelectAux = nullptr;
    TVZDBGrid* VZDBGrid2 = nullptr;
    QLineEdit* edtCampo = nullptr;
    QLineEdit* edtLabel = nullptr;
    QLineEdit* edtEdit = nullptr;
    QLineEdit* edtTabBusca = nullptr;
    QLineEdit* edtCpoCod = nullptr;
    QLineEdit* edtCpoDesc = nullptr;
    QGroupBox* rgTipo = nullptr;
    QButtonGroup* grupoTipo = nullptr;
    QCheckBox* cbAcesso = nullptr;
    QCheckBox* cbMulti = nullptr;
    QCheckBox* cbChave = nullptr;
    QCheckBox* cbRequerido = nullptr;
    TVZDBGrid* VZDBGrid5 = nullptr;
    QPushButton* Button2 = nullptr; // "Gravar" (parameters)
    QPushButton* Button1 = nullptr; // "Buscar"
    QPushButton* BitBtn2 = nullptr; // "Gravar"
    QPushButton* BitBtn1 = nullptr; // "Testar"
    QPushButton* BitBtn4 = nullptr; // "Designer"
    QPushButton* BitBtn6 = nullptr; // "Excluir"
    QPushButton* BitBtn3 = nullptr; // "Fechar"
    TVZQuery QryConsulta;
    TVZQuery QryGrava;
    // The definition's results for the designer's preview, under the runner's names.
    TVZQuery QryRelatorio;
    TVZQuery QryRelatorio2;
    data::MemTable TbParam;
    data::MemTable TbOpcoes;
    report::TprReport* prReport = nullptr;

    // ---- handlers -------------------------------------------------------------------------------
    void BitBtn5Click();
    void VZDBGrid1TitleClick(TVZColumn* Column);
    void VZDBGrid1DblClick();
    void EdtCodigoExit();
    void BitBtn2Click(); // saves the definition
    void Button2Click(); // saves the parameters and options
    void Button1Click(); // derives the parameters from the main SQL
    void BitBtn1Click(); // "Testar"
    void BitBtn4Click(); // "Designer"
    void BitBtn6Click(); // "Excluir"
    void BitBtn3Click(); // "Fechar"

    // ---- routines -----------------------------------------------------------------------------
    void ConsultaRelatorios(const QString& coluna);
    void CarregaRelatorio();
    void CarregaParametros();
    void CarregaOpcoes();
    void LimpaCampos();
    // Appends a parameter row (Codigo, Campo, Label, Tipo, Multi, the others empty).
    void AdicionaParametro(const QString& codigo, const QString& campo, int tipo, const QString& multi);
    // Appends an option of the current parameter.
    void AdicionaOpcao(const QString& codigo, const QString& itens, const QString& valor);
    // Opens QryRelatorio and QryRelatorio2 from the SQL texts as "Consultar" opens them, each
    // parameter with the first value the runner shows (its "Edit"; today for an empty date,
    // "Todos" for a list). A failure is said and leaves that result closed.
    void AbreDadosDesigner();
    // The definition or its parameters differ from what was last loaded or saved.
    bool TemAlteracoes();
    // Before the edits not saved are lost (`encerrando`: the program ends; otherwise the window
    // closes): asks whether to save them. True when the screen may go: saved, nothing to save, or
    // given up ("Não").
    bool PodeDescartar(bool encerrando);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's parts, in their order.
    void MontaPaginaAcesso();
    void MontaPaginaManutencao();
    void MontaPaginaCampos();
    void LigaDados();
    void LigaHandlers();
    // False, after saying which, when a parameter or macro of the SQL texts has a longer name than
    // a parameter row keeps (it would be cut, and the report could not find it).
    bool NomesParametrosCabem(const QStringList& sqls);
    void TbParamAfterScroll();
    void FiltraOpcoes(bool ligado);
    void ConfiguraTabelas();
    // Saves the parameters and options; false when refused.
    bool GravaParametros();
    // What the edits and the parameter grids hold, as compared with what was loaded or saved.
    QStringList EstadoCabecalho() const;
    QStringList EstadoParametros();
    // What is shown now counts as stored (after a load, a save or a deletion).
    void MarcaCabecalhoGravado() { m_cabecalhoGravado = EstadoCabecalho(); }
    void MarcaParametrosGravados() { m_parametrosGravados = EstadoParametros(); }
    // The definition as read of the code in the code edit (another code: none read).
    TRelatorioLido* Lido();
    // Runs a save or deletion of the data module: a refusal because of another user is shown
    // (the window's caption as title) and gives false.
    bool SemConflito(const std::function<void()>& fn);

    bool m_paramScroll = true;
    bool m_opcoesPost = true;
    TRelatorioLido m_lido;
    QStringList m_cabecalhoGravado;
    QStringList m_parametrosGravados;
};

} // namespace vz

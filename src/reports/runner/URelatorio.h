#pragma once
// TFmRelatorios ("Gerador de Relatórios"): runs one report definition of the configuration
// database. Its parameter rows (REL_PARAM) become labels, edits, numeric and date edits, search
// buttons and option lists; "Consultar" binds their values into the definition's SQL (QryRelatorio,
// and QryRelatorio2 for the auxiliary SQL) and shows the rows; "Imprimir" opens the preview.
//
// Values never change what the SQL does: edits, dates, numbers and options are bound as
// parameters; a multi-selection list is a macro whose text the runner builds itself from the
// values chosen in the search (each one a literal with its quotes doubled).
#include "dbaccess/VZQuery.h"
#include "platform/data/MemTable.h"
#include "platform/report/core/PrReport.h"
#include "platform/ui/Form.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace vz {

namespace ui {
class NumberEdit;
}

class TPesquisa;
class TVZColumn;
class TVZDBGrid;
class TVZDateEdit;

class TFmRelatorios : public ui::TForm {
    Q_OBJECT
public:
    // `codigo`: the report code the screen opener was given.
    explicit TFmRelatorios(const QString& codigo, QWidget* parent = nullptr);
    ~TFmRelatorios() override;

    // Parameter kinds (REL_PARAM.TIPO).
    enum Tipo { tpTexto = 0, tpNumerico, tpData, tpMoeda, tpMemo, tpArquivo, tpHora, tpOpcoes };
    // Colour of the disabled edits (descriptions, multi-selection lists).
    static constexpr int kCorDesabilitado = 16448250;

    // ---- components ---------------------------------------------------------------------------
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;      // "&Consultar"
    QPushButton* BitBtn2 = nullptr;      // "&Imprimir"
    QPushButton* BitBtn3 = nullptr;      // "&Fechar"
    TPesquisa* Pesquisa1 = nullptr;      // lends its picture to the run-time search buttons
    QToolButton* SpeedButton1 = nullptr; // lends its picture to the clear buttons
    QWidget* Panel3 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    TVZDBGrid* DBGrid1 = nullptr;
    TVZDBGrid* DBGrid2 = nullptr;
    TVZQuery QryRelatorio;
    TVZQuery QryRelatorio2;
    TVZQuery QryBusca;
    TVZQuery QryParam;
    TVZQuery QryOp;
    data::MemTable TbOpcoes;
    report::TprReport* prReport = nullptr;

    QString sCodRel0; // the report code of the window
    QString vArqPrt;  // layout name read by the last main query
    QString sFoco;    // first control to focus: "E", "C" or "D" and its name

    // ---- style (registry "Venda", "Parametros") ----------------------------------------------
    // Reads a value of the registry key; tests replace it.
    static std::function<QString(const QString& nome)> LeRegistro;
    // Height of the screen the window opens on; tests replace it.
    static std::function<int()> AlturaTela;
    int TamanhoFonte() const { return m_tamanhoFonte; }
    QString NomeFonte() const { return m_nomeFonte; }

    // ---- handlers -------------------------------------------------------------------------------
    void FormShow();
    void BitBtn1Click(); // "Consultar"
    void BitBtn2Click(); // "Imprimir"
    void BitBtn3Click(); // "Fechar"
    void FormResize();
    void FormClose();
    void DBGrid1TitleClick(TVZColumn* Column);
    void DBGrid2TitleClick(TVZColumn* Column);
    void ParamEditChange(QLineEdit* Sender);
    void PqPesquisaFechaPesquisa(QObject* Sender);
    void PqPesquisaMultiFechaPesquisa(QObject* Sender);
    void ClearSelectionClick(QObject* Sender);

    // ---- routines -----------------------------------------------------------------------------
    void BuildParameterControls(const QString& codigo);
    void RunReportSQL(const QString& codigo, const QString& colunaOrdem);
    void RunAuxReportSQL(const QString& codigo, const QString& colunaOrdem);
    // The code of the window: the first four characters of its caption, trimmed.
    QString CodigoTela() const;

    // The values chosen for the multi-selection list of `campo`.
    QStringList Selecao(const QString& campo) const { return m_selecoes.value(campo.toUpper()); }
    // The macro text of a list: each value a literal with its quotes doubled, ","-separated; an
    // empty list gives '',' ' (an empty and a one-blank literal).
    static QString TextoLista(const QStringList& valores);
    // The definition's SQL text `sql` (as stored) on `qry`, closed, as "Consultar" runs it: the
    // stored quotes back, "WHERE 1 = 1 AND ", ordered by `colunaOrdem` (the first column when
    // empty) unless it orders itself, macros on. The parameters are the caller's to bind.
    static void MontaConsulta(TVZQuery& qry, QString sql, const QString& colunaOrdem);
    // The values of a text of SQL literals ('A','B''C' gives A and B'C); a text that is not such
    // a list is one value.
    static QStringList ValoresDaLista(const QString& texto);

    // The run-time controls by name (nullptr when absent).
    QLineEdit* Edit(const QString& nome) const;
    ui::NumberEdit* NumEdit(const QString& nome) const;
    TVZDateEdit* DateEdit(const QString& nome) const;
    QComboBox* Combo(const QString& campo) const;
    TPesquisa* Pesquisa(const QString& campo) const;
    QToolButton* Limpa(const QString& campo) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's parts, in their order.
    void MontaPainelParametros(QVBoxLayout* pagina);
    void MontaPainelResultado(QVBoxLayout* pagina);
    void LigaDados();
    void LigaHandlers();

    // One REL_PARAM row as BuildParameterControls lays it out, at height y of the panel.
    struct LinhaTela {
        QString campo, label, edit;
        int tipo = 0;
        int codCampo = 0;
        int y = 0;
    };
    // BuildParameterControls' parts: what it reads, a row of each kind (its controls appended to
    // the tab order), and the panel fitted to the rows.
    void CarregaOpcoes(const QString& codigo);
    void CarregaCabecalho(const QString& codigo);
    void CriaLinhaTexto(const LinhaTela& l, QList<QWidget*>& ordemTab);
    void CriaPesquisa(const LinhaTela& l, QLineEdit* e);
    void CriaLinhaNumero(const LinhaTela& l, QList<QWidget*>& ordemTab);
    void CriaLinhaData(const LinhaTela& l, QList<QWidget*>& ordemTab);
    void CriaLinhaOpcoes(const LinhaTela& l, QList<QWidget*>& ordemTab);
    void AjustaPainelParametros(int y, QList<QWidget*> ordemTab);

    struct LinhaParam {
        QString campo;
        int tipo = 0;
    };
    // A definition whose SQL is not a query is not run: the message, then a silent stop.
    void RecusaEscrita(TVZQuery& qry, const QString& sql, const QString& qual);
    // SQL of the definition with the values of the controls bound, into `qry`, read in a
    // read-only transaction.
    void AbreConsulta(TVZQuery& qry, QString sql, const QString& colunaOrdem,
                      const QList<LinhaParam>& linhas);
    QList<LinhaParam> LeParametros(const QString& codigo, const QString& colunaSql, QString* sql,
                                   QString* arquivo);
    void AplicaEstilo();
    void MostraSelecao(const QString& campo);

    QHash<QString, QStringList> m_selecoes; // multi-selection lists by CAMPO (upper case)
    // The last run of the main or auxiliary query failed: its result is closed, not printed.
    bool m_principalFalhou = false;
    bool m_auxiliarFalhou = false;
    QString m_nomeFonte = QStringLiteral("Tahoma");
    int m_tamanhoFonte = 10;
    int m_tema = 0;
};

} // namespace vz

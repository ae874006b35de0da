#pragma once
// TfrmCpoBusca ("Pesquisa Padrão"): the modal look-up window the search button opens. Runs a
// search statement (the caller's own, or a definition of the ERP table PESQUISA with its {TABLE}
// names resolved through ARQLOCAL), shows the rows in a TVZDBGrid, narrows them while the user
// types and hands the chosen row (or the ticked rows) back through the button's event.
#include "dbaccess/VZQuery.h"
#include "dbaccess/VZTable.h"
#include "platform/data/MemTable.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;

namespace vz {

class TVZDBGrid;
class TVZColumn;

class TfrmCpoBusca : public QDialog {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TfrmCpoBusca(QWidget* parent = nullptr);
    ~TfrmCpoBusca() override;

    // ---- hooks the application (and the tests) set -------------------------------------------
    // The ERP user name (registry: Venda / Parametros / Usuario); empty when absent.
    static std::function<QString()> UserNameReader;
    // Loads the run-time package of "Incluir novo" by file name; throws vz::Exception on failure.
    // Default: the shared library of that name.
    static std::function<void(const QString& fileName)> PackageLoader;
    // Creates a form of a registered class (nullptr: no such class). Unset: no class is known.
    static std::function<QWidget*(const QString& className)> FormFactory;

    // ---- state ------------------------------------------------------------------------------
    QString sTexto;               // text last searched
    QString vTabela;              // key of the definition in PESQUISA
    QString vChave;               // key field to position on and to return
    QString VEmpresa;             // ERP company suffix
    QString vbpl;                 // package of "Incluir novo"
    QString vForm;                // form class of "Incluir novo"
    QStringList FWhere;           // extra condition lines
    QStringList FSQL;             // search statement
    TVZTable* FTable = nullptr;   // positioned on the chosen key
    bool FMultiCel = false;       // multi-selection
    QStringList FMascarados;      // fields shown masked (passwords)
    TNotifyEvent EOnFecha;        // raised on confirmation
    QObject* fPesquisa = nullptr; // the calling button (Sender of EOnFecha)

    // Public properties over the state.
    QString sTabela() const { return vTabela; }
    void setsTabela(const QString& v) { vTabela = v; }
    QString sChave() const { return vChave; }
    void setsChave(const QString& v) { vChave = v; }
    QString sEmpresa() const { return VEmpresa; }
    void setsEmpresa(const QString& v) { VEmpresa = v; }
    QStringList SLWhere() const { return FWhere; }
    void setSLWhere(const QStringList& v) { FWhere = v; }
    QStringList SLSQL() const { return FSQL; }
    void setSLSQL(const QStringList& v) { FSQL = v; }
    TVZTable* sTable() const { return FTable; }
    void setsTable(TVZTable* v) { FTable = v; }
    bool bMultiCel() const { return FMultiCel; }
    void setbMultiCel(bool v) { FMultiCel = v; }
    // Fields of the search shown masked, in the grid and in its exports (names ignoring case).
    QStringList CamposMascarados() const { return FMascarados; }
    void setCamposMascarados(const QStringList& v) { FMascarados = v; }
    TNotifyEvent EFecha() const { return EOnFecha; }
    void setEFecha(const TNotifyEvent& v) { EOnFecha = v; }
    // Kept for the callers; no effect on the search.
    QString sIndice;
    QStringList LCampos;

    // Database of the four queries.
    void setDatabase(TVZDatabase* db);

    // ---- widgets ------------------------------------------------------------------------------
    QWidget* PnTopo = nullptr;
    QLabel* LbPor = nullptr;        // "Por"
    QComboBox* CbCaption = nullptr; // column to search by
    QComboBox* CbTipo = nullptr;    // "Iniciando", "Contendo"
    QLabel* LbProcurar = nullptr;   // "Procurar"
    QLineEdit* EdtBusca = nullptr;  // upper case
    QToolButton* imgConsulta = nullptr;
    QToolButton* ImgCadastra = nullptr;
    QComboBox* CbChave = nullptr;     // hidden: field names
    QComboBox* CbDataTypes = nullptr; // hidden: field type names ("ftString")
    TVZDBGrid* DBGrid1 = nullptr;
    QWidget* PnBotoes = nullptr;
    QPushButton* BitBtn2 = nullptr; // confirm
    QPushButton* BitBtn3 = nullptr; // cancel
    QTimer* Timer1 = nullptr;
    QList<QIcon> ImageListIcones; // 20 x 20 images used to restyle opened screens

    // ---- data sets -----------------------------------------------------------------------------
    TVZQuery* QryBusca() const { return m_qryBusca.get(); }
    TVZQuery* QryAux() const { return m_qryAux.get(); }
    TVZQuery* QryDbLocal() const { return m_qryDbLocal.get(); }
    TVZQuery* QryAcesso() const { return m_qryAcesso.get(); }
    data::MemTable* TbBusca() const { return m_tbBusca.get(); }

    // ---- operations ------------------------------------------------------------------------------
    // Multi-selection result: the values of Campo of every ticked row, quoted, comma-separated,
    // without the outer quotes (A','B); switches TbBusca's filter off.
    QString ListaSelecao(const QString& Campo);

    void FormShow();
    void LoadSearchDefinition();
    // The statement with every {NAME} replaced by its physical table name.
    QString ResolveTableNames(const QString& statement);
    bool UserMayEdit(const QString& form, const QString& user);
    void RunSearch(const QStringList& statement, const QString& sortField, const QString& searchText);
    void PrepareSelectionTable();
    void FillSelectionTable();
    void Timer1Timer();
    void CbCaptionChange();
    void imgConsultaClick();
    void DBGrid1TitleClick(TVZColumn* column);
    void DBGrid1DblClick();
    void BitBtn2Click();
    void BitBtn3Click();
    void ImgCadastraClick();
    void OpenRegistrationForm(const QString& bpl, const QString& form);
    void RestyleForm(QWidget* form);

    // The last statement text QryBusca ran (its lines joined by line breaks).
    QString LastSearchSql() const { return m_lastSql; }

    // Splits a text at every occurrence of the delimiter: the text up to each occurrence, then
    // the rest when it is not empty.
    static QStringList SplitByDelimiter(const QString& text, const QString& delimiter);
    // A bound LIKE pattern of `length` characters. Firebird types the parameter after the column
    // it is compared with and refuses a longer pattern, so there it is cast to its own length.
    static QString LikeParam(const TVZDatabase* db, const QString& name, int length);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildWidgets();
    // Steps of buildWidgets, in the order the components are made.
    QWidget* CriaTopo();
    QWidget* CriaGrade();
    QWidget* CriaBotoes();
    void LigaEventos();
    void rebuildColumns();
    // Marks the fields named in CamposMascarados masked.
    void mascaraCampos();
    bool campoMascarado(const QString& campo) const;
    // How many characters the search text may have for a field: what its column holds (at most
    // 1,000); the edit takes no more (limitaBusca, on every change of field).
    static int tamanhoDaBusca(const data::Field& f);
    void limitaBusca();
    // Makes the masked fields' entries of "Por" impossible to choose; the first other entry.
    int ocultaMascarados();
    void filterSelection();
    void showSearchError(const QString& message);
    QString whereFor(const QString& part) const;
    QString conditionFor(bool* hasCondition, int patternLength) const;
    QString resolveName(const QString& name);
    bool isMulti() const { return FMultiCel; }

    std::unique_ptr<TVZQuery> m_qryBusca;
    std::unique_ptr<TVZQuery> m_qryAux;
    std::unique_ptr<TVZQuery> m_qryDbLocal;
    std::unique_ptr<TVZQuery> m_qryAcesso;
    std::unique_ptr<data::MemTable> m_tbBusca;
    QString m_lastSql;
    QString m_lastResolved; // previous table-name look-up (an empty name keeps it)
    bool m_shown = false;
};

} // namespace vz

#pragma once
// TFmDBFilterDialog ("Filtrar dados"): the modal form of the grid's filter dialog. Up to three
// conditions (connector, column, operator, value) kept in the in-memory table TbColunas, one
// panel per condition; on confirmation they become a filter expression added to the filter the
// grid's data set already had.
#include "platform/data/MemTable.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vz {

class TVZDBFilterDialog;

class TFmDBFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFmDBFilterDialog(QWidget* parent = nullptr);
    ~TFmDBFilterDialog() override;

    // Maximum number of conditions.
    static constexpr int MaxConditions = 3;
    // Captions of the operator codes 0..9.
    static const QStringList& OperatorCaptions();

    // One panel of the control grid: the widgets of one condition.
    struct TConditionPanel {
        QWidget* Panel = nullptr;
        QLabel* LbCondicao = nullptr;
        QLabel* LbColuna = nullptr;
        QLabel* LbOperador = nullptr;
        QLabel* LbValor = nullptr;
        QComboBox* CbCondicao = nullptr; // "E" / "Ou"
        QComboBox* CbColuna = nullptr;   // column captions of the grid
        QComboBox* CbOperador = nullptr; // the ten operator captions
        QLineEdit* EdValor = nullptr;
        QToolButton* Image1 = nullptr; // add a condition
        QToolButton* Image2 = nullptr; // delete this condition
    };

    // ---- state ------------------------------------------------------------------------------
    // Conditions: CONDICAO, COLUNA, OPERADOR, VALOR, FIELDNAME.
    vz::data::MemTable* TbColunas() const { return m_tbColunas.get(); }
    // Copy of TbColunas taken when the form is shown (restored on cancel).
    vz::data::MemTable* TbOri() const { return m_tbOri.get(); }
    // Field names of the grid's columns, parallel to the column combo box items.
    QStringList oListColumns;
    // The part of the data set's filter that did not come from this dialog.
    QString sFiltrosOriginais;
    // The owning component (set by Execute).
    TVZDBFilterDialog* oDBFilter = nullptr;

    // ---- widgets ----------------------------------------------------------------------------
    QWidget* DBCtrlGrid1 = nullptr;
    QWidget* PnBotoes = nullptr;
    QPushButton* BitBtn2 = nullptr; // confirm
    QPushButton* BitBtn3 = nullptr; // cancel
    const TConditionPanel& ConditionPanel(int index) const { return m_panels.at(std::size_t(index)); }
    // Panels shown (one per condition, at least one).
    int VisiblePanelCount() const;
    // Items of the column combo box (captions of the grid's columns; empty until the first show
    // after creation or EmptyFilter).
    QStringList ColumnItems() const { return m_columnItems; }
    // Empties the column combo box (its items are rebuilt at the next show).
    void ClearColumnItems();

    // ---- handlers -----------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormClose(int result);
    void FormKeyPress(QKeyEvent* event);
    void FormResize();
    void DBCtrlGrid1PaintPanel(int index);
    void Image1Click();
    void Image2Click(int panelIndex);
    void BitBtn2Click();
    void BitBtn3Click();

    // Pieces of the confirmation, on the current condition of TbColunas.
    QString ConnectorText() const;
    QString UpperIfText(const QString& text) const;
    QString RowExpression() const;
    // VALOR as it goes into the filter: a number typed as shown ("1.500,00") without grouping.
    QString FilterValue() const;

    // ") OR (" -> " OR " outside quoted literals: conditions joined by "Ou" become one group.
    static QString JoinOrGroups(const QString& text);
    // True when the filter text has an OR outside parentheses and quoted literals.
    static bool HasTopLevelOr(const QString& text);
    // A text as a filter literal, embedded quotes doubled.
    static QString QuotedLiteral(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    void done(int result) override;

private:
    class Link;
    void buildWidgets();
    void bindTable();
    void TbColunasBeforeInsert(vz::data::DataSet& ds);
    void TbColunasAfterInsert(vz::data::DataSet& ds);
    void TbColunasBeforePost(vz::data::DataSet& ds);
    void TbColunasAfterDelete(vz::data::DataSet& ds);
    void TbColunasOPERADORGetText(vz::data::Field& sender, QString& text, bool displayText);
    void TbColunasOPERADORSetText(vz::data::Field& sender, const QString& text);

    void refreshPanels();
    void layoutPanels();
    // Writes a panel's change into its condition and posts it.
    void writeCondition(int panelIndex, const QString& fieldName, const QString& text);
    int columnItemIndex(const QString& stored, const QString& fieldName) const;
    void restoreConditions();
    vz::data::DataSet* gridDataSet() const;
    bool checkConditions(vz::data::DataSet& ds);

    std::unique_ptr<vz::data::MemTable> m_tbColunas;
    std::unique_ptr<vz::data::MemTable> m_tbOri;
    std::unique_ptr<Link> m_link;
    std::array<TConditionPanel, MaxConditions> m_panels;
    QStringList m_columnItems;
    int m_chosenColumn = -1;  // item chosen in the panel being written (for BeforePost)
    bool m_updating = false;  // panels being filled from the table
    bool m_restoring = false; // TbColunas being reloaded from TbOri
};

} // namespace vz

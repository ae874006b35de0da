// The grid's pop-up menu: built at every right-button press, merged into the screen's (or the
// column's) own menu, with sorting, colour scale, hiding and showing columns and the filter.
#include "VZDBGrid.h"

#include <QMenu>

#include <algorithm>

namespace vz {

namespace {
// Each action carries a tag in its data: TagItemGrade marks the grid's own items so the next press
// can find and remove them, while the entries of the show submenu carry their column's index
// instead.
QAction* addItem(QMenu* menu, const QString& caption, int tag = TVZDBGrid::TagItemGrade)
{
    QAction* a = menu->addAction(caption);
    a->setData(tag);
    return a;
}
} // namespace

// Uses the column's menu, else the grid's, else a menu of its own made once; a null globalPos only
// builds the menu and returns it without showing it.
QMenu* TVZDBGrid::MontaMenu(TVZColumn* column, const QPoint& globalPos)
{
    QMenu* menu = nullptr;
    bool ownMenu = false;
    if (column && column->FPopupMenu) menu = column->FPopupMenu;
    else if (FPopupMenu) menu = FPopupMenu;
    else {
        if (!FOwnMenu) FOwnMenu = new QMenu(this);
        menu = FOwnMenu;
        ownMenu = true;
    }
    _PopupMenuGrid = menu;

    // Repeated presses never pile up the grid's items in a screen's menu.
    for (QAction* a : menu->actions()) {
        // Items with any other tag belong to the screen's menu and are kept.
        if (a->data().toInt() != TagItemGrade) continue;
        menu->removeAction(a);
        // The submenu is a child of the menu, so removing its action alone would leave it behind.
        if (QMenu* sub = a->menu()) sub->deleteLater();
        a->deleteLater();
    }

    data::DataSet* ds = FDataSet;
    const bool inMemory = dynamic_cast<data::MemTable*>(ds) != nullptr;
    // The separator is needed only when the grid's items follow a screen's items, and it carries
    // the tag so it goes too.
    if (!ownMenu) menu->addSeparator()->setData(TagItemGrade);
    // A filter that has left no rows can still be changed or cleared.
    if (FFiltrar && ds && (ds->recordCount() > 0 || !ds->filter().isEmpty()))
        connect(addItem(menu, QStringLiteral("Filtrar")), &QAction::triggered, this,
                [this] { FilterMenuClick(this); });
    if (FOrdenacao && inMemory) {
        QAction* a = addItem(menu, QString::fromUtf8("Limpar ordenação"));
        a->setEnabled(TemOrdenacao());
        connect(a, &QAction::triggered, this, [this] { LimparOrdenacao(this); });
    }
    if (inMemory)
        connect(addItem(menu, QStringLiteral("Escala de cor")), &QAction::triggered, this,
                [this] { EscalaCor(this); });
    QAction* hide = addItem(menu, QStringLiteral("Ocultar coluna"));
    connect(hide, &QAction::triggered, this, [this] { HideColumnClick(this); });
    if (column) {
        // The clicked column's index drives the hide item and is where shown columns are placed.
        iColumnIndex = column->Index();
        hide->setEnabled(true);
    } else {
        hide->setEnabled(false);
    }
    auto* show = new QMenu(QStringLiteral("Exibir coluna"), menu);
    QAction* showItem = menu->addMenu(show);
    showItem->setData(TagItemGrade);
    int hidden = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        TVZColumn* c = Column(i);
        if (c->FVisible) continue;
        QAction* a = addItem(show, c->TitleCaption(), i);
        connect(a, &QAction::triggered, this, [this, a] { ShowColumnClick(a); });
        ++hidden;
    }
    // "Todas" is offered only when more than one column is hidden.
    if (hidden > 1) {
        show->addSeparator()->setData(0);
        QAction* all = addItem(show, QStringLiteral("Todas"), TagTodas);
        connect(all, &QAction::triggered, this, [this, all] { ShowColumnClick(all); });
    }
    showItem->setEnabled(hidden > 0);
    // Print, export and import items join the menu here when the grid has those operations.
    if (FExporta) addExportItems(menu, inMemory);

    if (!globalPos.isNull()) menu->popup(globalPos);
    return menu;
}

void TVZDBGrid::HideColumnClick(QObject*)
{
    if (iColumnIndex < 0 || iColumnIndex >= ColumnCount()) return;
    TVZColumn* c = Column(iColumnIndex);
    c->FVisible = false;
    // A hidden column is moved after all the others.
    MoveColumn(iColumnIndex, ColumnCount() - 1);
    columnsChanged();
    salvaLayout();
    if (OnColumnMoved) OnColumnMoved(this);
}

void TVZDBGrid::ShowColumnClick(QAction* Sender)
{
    if (!Sender) return;
    const int tag = Sender->data().toInt();
    if (tag == TagTodas) {
        // The hidden columns in their order, each shown after the ones shown before it.
        std::vector<TVZColumn*> hidden;
        // The hidden columns are gathered first, because each move changes the indexes.
        for (int i = 0; i < ColumnCount(); ++i)
            if (!Column(i)->FVisible) hidden.push_back(Column(i));
        int n = 0;
        for (TVZColumn* c : hidden) {
            c->FVisible = true;
            // With iColumnIndex 1 and two hidden columns, they go to positions 1 and 2, in their
            // old order.
            MoveColumn(c->Index(), iColumnIndex + n);
            ++n;
        }
    } else {
        // A tag outside the column range is ignored.
        if (tag < 0 || tag >= ColumnCount()) return;
        TVZColumn* c = Column(tag);
        c->FVisible = true;
        MoveColumn(tag, iColumnIndex);
    }
    // The saved layout and the listeners follow every change.
    columnsChanged();
    salvaLayout();
    if (OnColumnMoved) OnColumnMoved(this);
}

} // namespace vz

/*
 * Implements the search button. Lupa paints its magnifier, AbrePesquisa builds a TfrmCpoBusca,
 * copies the button's settings into it, sizes and styles it and runs it modally, and
 * RetornoPesquisa reads the chosen values back. The file-scope pointer frmCpoBusca is the state
 * they share: it lets the OnFechaPesquisa handler, which the form raises while it is still open,
 * reach that form's QryBusca or its ticked rows. CompanySuffix looks the company suffix up in
 * ARQLOCAL while the form is being set up.
 */
#include "Pesquisa.h"

#include "FrmCpoBusca.h"
#include "components/janela/AjusteJanela.h"
#include "dbaccess/VZQuery.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <exception>

namespace vz {

namespace {
// The search form created last (by any button).
QPointer<TfrmCpoBusca> frmCpoBusca;
} // namespace

// Empty unless a caller sets it; AbrePesquisa then calls it instead of the form's own exec().
std::function<void(TfrmCpoBusca&)> TPesquisa::ModalRunner;

QIcon TPesquisa::Lupa(int tamanho)
{
    QIcon icone;
    // Two pixmaps, at device pixel ratios 1 and 2, go into one icon so that high-density screens
    // pick the sharper one. Every coordinate is a fraction of tamanho: for 16 the lens is about
    // 8.3 pixels wide starting at 1.92, and the handle runs from 9.6 to 14.08.
    for (const qreal escala : {1.0, 2.0}) {
        QPixmap pm(QSize(tamanho, tamanho) * escala);
        pm.setDevicePixelRatio(escala);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal t = tamanho;
        QPen lente(QColor(64, 64, 64), t / 8.0);
        p.setPen(lente);
        p.setBrush(QColor(220, 235, 250));
        const QRectF vidro(t * 0.12, t * 0.12, t * 0.52, t * 0.52);
        p.drawEllipse(vidro);
        QPen cabo(QColor(64, 64, 64), t / 5.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(cabo);
        p.drawLine(QPointF(t * 0.60, t * 0.60), QPointF(t * 0.88, t * 0.88));
        icone.addPixmap(pm);
    }
    return icone;
}

TPesquisa::TPesquisa(QWidget* parent) : QToolButton(parent)
{
    // A magnifier, so the button reads as a search beside its edit.
    setIcon(Lupa(16));
    setIconSize(QSize(16, 16));
    setToolTip(QStringLiteral("Pesquisar (F4)"));
    // Connected first: the search runs before any other handler of the click.
    connect(this, &QToolButton::clicked, this, &TPesquisa::AbrePesquisa);
}

TPesquisa::~TPesquisa() = default;

TfrmCpoBusca* TPesquisa::SearchForm()
{
    return frmCpoBusca.data();
}

void TPesquisa::AbrePesquisa()
{
    // Created without a parent, so it is a top-level window. frmCpoBusca points at it for
    // RetornoPesquisa, and guard turns null if the form frees itself while it runs.
    auto* form = new TfrmCpoBusca(nullptr);
    frmCpoBusca = form;
    QPointer<TfrmCpoBusca> guard(form);
    // An exception from any set-up step deletes the form and shows a message: a vz::Exception's
    // own message, or any other exception's what().
    try {
        form->setsTabela(vTabela);
        form->setDatabase(vBase);
        form->setsTable(vTable);
        form->setsEmpresa(CompanySuffix());
        form->setEFecha(OnFechaPesquisa);
        form->setsChave(vCampo);
        // vIndex chooses the match kind in the form's list of match kinds.
        form->CbTipo->setCurrentIndex(vIndex);
        form->fPesquisa = this;
        form->setbMultiCel(vMultiSel);
        form->setCamposMascarados(vMascarados);
        form->setSLWhere(vCampoList);
        form->setSLSQL(vSQLList);

        // Centred on the screen, at most what the screen holds, so that "Confirmar" and "Cancelar"
        // stay in view.
        if (QScreen* tela = screen()) form->setScreen(tela);
        form->resize(980, 550);
        TAjusteJanela::Centraliza(form);
        QFont f = form->font();
        f.setFamily(font().family());
        // A font sized in pixels reports a point size of -1, so in that case the form keeps its
        // own size and takes only the family.
        if (font().pointSizeF() > 0) f.setPointSizeF(font().pointSizeF());
        form->setFont(f);
        QPalette pal = form->palette();
        pal.setColor(QPalette::WindowText, palette().color(QPalette::ButtonText));
        form->setPalette(pal);
        // pointSize() is -1 for a pixel-sized font. Only a point size above 9 shrinks the two
        // labels, by two points, e.g. from 12 to 10.
        const int size = font().pointSize();
        if (size > 9) {
            for (QLabel* l : {form->LbProcurar, form->LbPor}) {
                QFont lf = l->font();
                lf.setPointSize(size - 2);
                l->setFont(lf);
            }
        }
    } catch (const std::exception& e) {
        delete form;
        const auto* x = dynamic_cast<const Exception*>(&e);
        ui::Dialogs().error(ui::ApplicationTitle(), x ? x->message() : QString::fromUtf8(e.what()), this);
        return;
    }

    if (ModalRunner) ModalRunner(*form);
    else form->exec();
    // The form frees itself when it closes; one left open by a runner goes now.
    if (guard) delete guard.data();
}

QString TPesquisa::CompanySuffix()
{
    // Without a company table there is no suffix. Otherwise the catalogue is searched for the
    // upper-cased key, an underscore and three more characters. For vTabela "cli" the pattern is
    // "CLI_%" with length 7; the first row in descending order yields its last four characters,
    // underscore included, e.g. "_003". With no match, TabelaEmpresa's current EMP_PAT is used,
    // trimmed.
    if (!vTabEmp) return QString();
    TVZQuery q;
    q.setDatabase(vBase);
    const QString pattern = vTabela.toUpper() + QStringLiteral("_%");
    q.setSqlText(QStringLiteral(" SELECT ARQUIVO FROM ARQLOCAL WHERE ARQUIVO LIKE ") +
                 TfrmCpoBusca::LikeParam(vBase, QStringLiteral("PADRAO"), int(pattern.size())) +
                 QStringLiteral(" AND UDF_LEN(ARQUIVO) = :TAMANHO  ORDER BY ARQUIVO DESCENDING "));
    q.paramByName(QStringLiteral("PADRAO")).setAsString(pattern);
    q.paramByName(QStringLiteral("TAMANHO")).setAsInteger(vTabela.size() + 4);
    q.open();
    QString suffix;
    if (q.eof()) suffix = vTabEmp->fieldByName(QStringLiteral("EMP_PAT"))->asString().trimmed();
    else suffix = q.fieldByName(QStringLiteral("ARQUIVO"))->asString().right(4);
    q.close();
    return suffix;
}

Value TPesquisa::RetornoPesquisa(const QString& Campo)
{
    // Any exception shows the "Chave não encontrada" message and returns an empty text, so callers
    // get a value in every case. Causes include no form, a closed search query, or a failure while
    // reading the field.
    try {
        TfrmCpoBusca* form = frmCpoBusca.data();
        if (!form) throw Exception(QStringLiteral("Nenhuma pesquisa aberta"));
        // In multi-selection the form builds the list from its ticked rows and switches its filter
        // off; the query's current row is not read.
        if (vMultiSel) return Value(form->ListaSelecao(Campo));
        TVZQuery* q = form->QryBusca();
        if (!q->active()) throw Exception(QStringLiteral("Pesquisa fechada"));
        return q->fieldByName(Campo)->value();
    } catch (const std::exception&) {
        ui::Dialogs().showMessage(QStringLiteral("Chave não encontrada na pesquisa!"));
        return Value(QString());
    }
}

} // namespace vz

#include "EditGuards.h"

#include "Dialogs.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Win1252.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>

#include <memory>

namespace vz::ui {

namespace {

const char* const kGuardName = "vz_win1252_guard";

QString semAtalho(QString t)
{
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    t = t.trimmed();
    while (t.endsWith(QLatin1Char(':'))) t.chop(1);
    return t.trimmed();
}

// The text without its characters that have no Windows-1252 byte; `antes` counts the UTF-16 units
// taken out before position `pos`.
QString semForaWin1252(const QString& s, int pos, int& antes)
{
    QString out;
    out.reserve(s.size());
    antes = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype n = 0;
        const qsizetype at = text::firstNonWin1252(QStringView(s).mid(i), &n);
        if (at < 0) {
            out += QStringView(s).mid(i);
            break;
        }
        out += QStringView(s).mid(i, at);
        const qsizetype inicio = i + at;
        if (inicio < pos) antes += int(qMin<qsizetype>(n, pos - inicio));
        i = inicio + n;
    }
    return out;
}

// Keeps a text edit's contents within Windows-1252 (see RefuseNonWin1252).
class Win1252Guard : public QObject {
public:
    explicit Win1252Guard(QLineEdit* e) : QObject(e), m_edit(e)
    {
        setObjectName(QLatin1String(kGuardName));
        // textEdited: typing, pasting and dropping, never the program's own setText.
        connect(e, &QLineEdit::textEdited, this, [this](const QString& t) { verifica(t); });
        e->installEventFilter(this);
    }
    explicit Win1252Guard(QPlainTextEdit* m) : QObject(m), m_edit(m)
    {
        setObjectName(QLatin1String(kGuardName));
        connect(m, &QPlainTextEdit::textChanged, this, [this, m] {
            if (!m_limpando) verifica(m->toPlainText());
        });
        m->installEventFilter(this);
    }

protected:
    // A key whose text does not show (a zero-width space, a byte-order mark, a direction mark) is
    // dropped by the edits without a word: it is refused here, named by its code.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != m_edit || e->type() != QEvent::KeyPress) return false;
        const QString t = static_cast<QKeyEvent*>(e)->text();
        if (t.isEmpty() || t.at(0).unicode() < 0x20 || t.at(0).unicode() == 0x7F) return false;
        const char32_t code = t.size() > 1 && t.at(0).isHighSurrogate()
                                  ? QChar::surrogateToUcs4(t.at(0), t.at(1))
                                  : char32_t(t.at(0).unicode());
        if (QChar::isPrint(code) || text::isWin1252(t)) return false;
        ShowRefusal(m_edit, text::win1252Refusal(t, LabelShown(m_edit)));
        return true;
    }

private:
    void verifica(const QString& digitado)
    {
        QWidget* w = m_edit;
        if (!w || text::isWin1252(digitado)) return;
        // Accents typed as separate combining marks are composed first ("José" stays "José").
        const QString texto = text::composeForWin1252(digitado);
        if (texto != digitado) compoe(texto, digitado);
        if (text::isWin1252(texto)) return;
        const QString recusa = text::win1252Refusal(texto, LabelShown(w));
        m_limpando = true;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            int antes = 0;
            const int pos = e->cursorPosition();
            e->setText(semForaWin1252(texto, pos, antes));
            e->setCursorPosition(pos - antes);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            // Only the refused characters go; the rest of the text, the caret and the undo steps stay.
            QTextCursor c(m->document());
            c.beginEditBlock();
            qsizetype n = 0;
            for (qsizetype at = text::firstNonWin1252(texto, &n); at >= 0;) {
                c.setPosition(int(at));
                c.setPosition(int(at + n), QTextCursor::KeepAnchor);
                c.insertText(QString());
                const QString resto = m->toPlainText();
                at = text::firstNonWin1252(resto, &n);
            }
            c.endEditBlock();
        }
        m_limpando = false;
        ShowRefusal(w, recusa);
    }

    // Puts the composed text in place of what was typed, the caret kept after the same characters.
    void compoe(const QString& composto, const QString& digitado)
    {
        m_limpando = true;
        if (auto* e = qobject_cast<QLineEdit*>(m_edit.data())) {
            const int pos =
                int(digitado.left(e->cursorPosition()).normalized(QString::NormalizationForm_C).size());
            e->setText(composto);
            e->setCursorPosition(pos);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(m_edit.data())) {
            QTextCursor c(m->document());
            const int pos = int(
                digitado.left(m->textCursor().position()).normalized(QString::NormalizationForm_C).size());
            c.beginEditBlock();
            c.select(QTextCursor::Document);
            c.insertText(composto);
            c.endEditBlock();
            QTextCursor caret = m->textCursor();
            caret.setPosition(std::min(pos, int(composto.size())));
            m->setTextCursor(caret);
        }
        m_limpando = false;
    }

    QPointer<QWidget> m_edit;
    bool m_limpando = false;
};

const char* const kEscopoBase = "vz_texto_base";
const char* const kTextoLivre = "vz_texto_livre";

void protege(QWidget* w)
{
    if (w->findChild<QObject*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly)) return;
    if (auto* e = qobject_cast<QLineEdit*>(w)) new Win1252Guard(e);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) new Win1252Guard(m);
}

// The edit a focus or drop event of `w` is about: a line edit, or a memo (whose viewport gets drops).
QWidget* editDe(QObject* o)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return nullptr;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return w;
    if (auto* m = qobject_cast<QPlainTextEdit*>(w->parentWidget()); m && m->viewport() == w) return m;
    return nullptr;
}

bool vaiParaABase(const QWidget* edit)
{
    for (const QWidget* p = edit; p; p = p->parentWidget()) {
        if (p->property(kTextoLivre).toBool()) return false;
        if (p != edit && qobject_cast<const QAbstractItemView*>(p)) return false;
        if (p->property(kEscopoBase).toBool()) return true;
        if (p->isWindow()) return false;
    }
    return false;
}

// The memo a paste or drop event is about (the event may reach its viewport).
QPlainTextEdit* memoDe(QObject* o)
{
    if (auto* m = qobject_cast<QPlainTextEdit*>(o)) return m;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return nullptr;
    auto* m = qobject_cast<QPlainTextEdit*>(w->parentWidget());
    return m && m->viewport() == w ? m : nullptr;
}

// False, with the refusal shown, when `colado` put in place of the memo's selection would make its
// text longer than MemoMaxLength.
bool cabeNoMemo(QPlainTextEdit* m, const QString& colado)
{
    if (m->isReadOnly()) return true;
    const QTextCursor c = m->textCursor();
    const qsizetype total =
        m->document()->characterCount() - 1 - (c.selectionEnd() - c.selectionStart()) + colado.size();
    if (total <= MemoMaxLength) return true;
    const QString nome = LabelShown(m);
    const QString campo =
        nome.isEmpty() ? QStringLiteral("este campo") : QStringLiteral("o campo '%1'").arg(nome);
    ShowRefusal(m, QStringLiteral("O texto colado tem %1 caracteres e não foi colado: %2 aceita no máximo %3 "
                                  "caracteres.")
                       .arg(text::formatFloat(QStringLiteral("#,##0"), double(colado.size())), campo,
                            text::formatFloat(QStringLiteral("#,##0"), double(MemoMaxLength))));
    return false;
}

QString textoDaAreaDeTransferencia(QClipboard::Mode modo)
{
    const QMimeData* d = QGuiApplication::clipboard()->mimeData(modo);
    return d && d->hasText() ? d->text() : QString();
}

// A paste or a drop that would make a memo longer than it takes is refused before the memo lays
// the text out (a long line takes the memo seconds or minutes): true when the event was taken.
bool colagemRecusada(QObject* o, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* m = qobject_cast<QPlainTextEdit*>(o);
        if (!m || !static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) return false;
        return !cabeNoMemo(m, textoDaAreaDeTransferencia(QClipboard::Clipboard));
    }
    case QEvent::Drop: {
        QPlainTextEdit* m = memoDe(o);
        const QMimeData* d = static_cast<QDropEvent*>(e)->mimeData();
        if (!m || !d || !d->hasText() || cabeNoMemo(m, d->text())) return false;
        static_cast<QDropEvent*>(e)->ignore();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        QPlainTextEdit* m = memoDe(o);
        if (!m || static_cast<QMouseEvent*>(e)->button() != Qt::MiddleButton ||
            !QGuiApplication::clipboard()->supportsSelection())
            return false;
        return !cabeNoMemo(m, textoDaAreaDeTransferencia(QClipboard::Selection));
    }
    case QEvent::ContextMenu: {
        // The memo's own menu, its "Colar" checked first.
        QPlainTextEdit* m = memoDe(o);
        if (!m || m->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
        auto* ev = static_cast<QContextMenuEvent*>(e);
        std::unique_ptr<QMenu> menu(m->createStandardContextMenu(ev->pos()));
        if (!menu) return false;
        for (QAction* a : menu->actions()) {
            if (a->objectName() != QLatin1String("edit-paste")) continue;
            a->disconnect();
            QPointer<QPlainTextEdit> alvo(m);
            QObject::connect(a, &QAction::triggered, m, [alvo] {
                if (alvo && cabeNoMemo(alvo, textoDaAreaDeTransferencia(QClipboard::Clipboard)))
                    alvo->paste();
            });
        }
        menu->exec(ev->globalPos());
        return true;
    }
    default: return false;
    }
}

// One for the application: guards each edit of a scope the first time it takes the focus or a drop,
// and keeps every memo within MemoMaxLength (colagemRecusada).
class GuardaDeEscopo : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (colagemRecusada(o, e)) return true;
        const QEvent::Type t = e->type();
        if (t != QEvent::FocusIn && t != QEvent::DragEnter) return false;
        if (QWidget* edit = editDe(o); edit && vaiParaABase(edit)) protege(edit);
        return false;
    }
};

} // namespace

QString LabelShown(const QWidget* control, const QString& fallback)
{
    if (!control) return fallback;
    for (const QLabel* l : control->window()->findChildren<QLabel*>()) {
        if (l->buddy() != control) continue;
        const QString t = semAtalho(l->text());
        if (!t.isEmpty()) return t;
    }
    if (qobject_cast<const QPlainTextEdit*>(control)) {
        for (const QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
            if (const auto* g = qobject_cast<const QGroupBox*>(p)) {
                const QString t = semAtalho(g->title());
                if (!t.isEmpty()) return t;
                break;
            }
            if (p->isWindow()) break;
        }
    }
    if (!fallback.trimmed().isEmpty()) return fallback;
    // What else the user reads about the control; never its internal name.
    for (const QString& t : {control->accessibleName(), control->toolTip()})
        if (!t.trimmed().isEmpty()) return semAtalho(t);
    if (const auto* e = qobject_cast<const QLineEdit*>(control);
        e && !e->placeholderText().trimmed().isEmpty())
        return semAtalho(e->placeholderText());
    return QString();
}

bool FocusControl(QWidget* control)
{
    if (!control || !control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus)
        return false;
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        auto* sw = qobject_cast<QMdiSubWindow*>(p);
        if (!sw) continue;
        if (QMdiArea* area = sw->mdiArea(); area && area->activeSubWindow() != sw)
            area->setActiveSubWindow(sw);
        break;
    }
    QWidget* janela = control->window();
    if (janela && !janela->isActiveWindow()) janela->activateWindow();
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

void ShowRefusal(QWidget* control, const QString& message)
{
    Dialogs().error(ApplicationTitle(), message, control);
    FocusControl(control);
}

void RefuseNonWin1252(QWidget* w)
{
    if (!w) return;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
        protege(w);
        return;
    }
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) protege(e);
    for (QPlainTextEdit* m : w->findChildren<QPlainTextEdit*>()) protege(m);
}

} // namespace vz::ui

namespace vz::ui {

namespace {

QPointer<GuardaDeEscopo> guardaDeEscopo;

void instalaGuardaDeEscopo()
{
    if (guardaDeEscopo || !qApp) return;
    guardaDeEscopo = new GuardaDeEscopo(qApp);
    qApp->installEventFilter(guardaDeEscopo);
}

} // namespace

// Installed with the application: a filter installed while the application's filters run (a
// search form made by the F4 key's filter) shifts their list, and the event meets a filter twice.
Q_COREAPP_STARTUP_FUNCTION(instalaGuardaDeEscopo)

void GuardTextForDatabase(QWidget* scope)
{
    if (!scope) return;
    scope->setProperty(kEscopoBase, true);
    instalaGuardaDeEscopo();
}

void AllowNonWin1252(QWidget* edit)
{
    if (edit) edit->setProperty(kTextoLivre, true);
}

} // namespace vz::ui
